#pragma once
// The whole reader for the benchmarks: on an 80 x 25 screen in memory, in
// a directory of its own with its parameter file, group store and
// RAVLOK.INI, connected to a news server.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/NewsApp.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/NewsGroupsWindow.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/drivers/MemoryDriver.h"

namespace bench {

class TBenchReader {
 public:
  // Server as Session Setup takes it ("127.0.0.1", "127.0.0.1:1190");
  // Groups subscribed, the first one focused; Settings the text of
  // RAVLOK.INI (none when empty).
  explicit TBenchReader(const std::string& Server, const std::vector<std::string>& Groups = {},
                        const std::string& Settings = "") {
    char Template[] = "/tmp/ravlok-bench-XXXXXX";
    if (!mkdtemp(Template)) return;
    Dir = Template;
    Previous = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    config::TNewsParams P = config::NewParams();
    P.UserName.Set("Bench Mark");
    P.Organization.Set("Ravlok");
    P.MailUser.Set("bench");
    P.MailHost.Set("example.net");
    P.TimeZone.Set("UTC");
    P.NewsServer.Set(Server);
    config::SaveParams(P);
    config::TGroupCollection Store;
    for (const std::string& Name : Groups) Store.Insert(std::make_unique<config::TGroupRec>(Name));
    Write(config::GroupFileName, config::WriteGroupStore(Store).Bytes);
    if (!Settings.empty()) Write("RAVLOK.INI", Settings);
    App = std::make_unique<app::TNewsApp>(Driver);
    App->ProcessPending();
    news::Connect(App->State());
    App->ProcessPending();
  }
  ~TBenchReader() {
    App.reset();
    if (Dir.empty()) return;
    std::filesystem::current_path(Previous);
    std::filesystem::remove_all(Dir);
  }
  TBenchReader(const TBenchReader&) = delete;
  TBenchReader& operator=(const TBenchReader&) = delete;

  bool Connected() const { return App && State().Session.Connected && State().NewsGroupsList; }
  news::TNewsState& State() const { return App->State(); }

  ui::TMemoryDriver Driver{80, 25};
  std::unique_ptr<app::TNewsApp> App;

 private:
  static void Write(const char* Name, const std::string& Bytes) {
    if (FILE* F = std::fopen(Name, "wb")) {
      std::fwrite(Bytes.data(), 1, Bytes.size(), F);
      std::fclose(F);
    }
  }
  std::filesystem::path Dir, Previous;
};

}  // namespace bench
