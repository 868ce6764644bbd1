#pragma once
// The whole reader on a screen in memory, in a state directory of its own,
// connected to the local INN with one group subscribed: what the benchmarks
// that time opening a group's list share.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "app/NewsApp.h"
#include "config/GroupStore.h"
#include "config/StoredState.h"
#include "news/ArticleList.h"
#include "news/NewsGroupsWindow.h"
#include "news/Session.h"
#include "news/SessionState.h"
#include "ui/drivers/MemoryDriver.h"

namespace bench {

class TWholeReader {
 public:
  // Files: more files for the state directory (RAVLOK.INI, a score file),
  // by name; an empty text writes none.
  TWholeReader(const std::string& Name, const char* Group, const std::map<std::string, std::string>& Files)
      : driver_(80, 25) {
    dir_ = std::filesystem::temp_directory_path() / ("ravlok-" + Name + "-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    config::TNewsParams p = config::NewParams();
    p.UserName.Set("Bench");
    p.Organization.Set("Bench");
    p.MailUser.Set("bench");
    p.MailHost.Set("example.net");
    p.TimeZone.Set("UTC");
    p.NewsServer.Set("127.0.0.1");
    config::SaveParams(p);
    config::TGroupCollection groups;
    groups.Insert(std::make_unique<config::TGroupRec>(Group));
    WriteFile(config::GroupFileName, config::WriteGroupStore(groups).Bytes);
    for (const auto& [name, text] : Files)
      if (!text.empty()) WriteFile(name.c_str(), text);
    app_ = std::make_unique<app::TNewsApp>(driver_);
    app_->ProcessPending();
    news::Connect(app_->State());
    app_->ProcessPending();
  }
  ~TWholeReader() {
    news::DestroyArticleListWindow(State());
    app_.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }
  TWholeReader(const TWholeReader&) = delete;
  TWholeReader& operator=(const TWholeReader&) = delete;

  bool Ready() const { return State().Session.Connected && State().NewsGroupsList; }
  news::TNewsState& State() const { return app_->State(); }
  app::TNewsApp& App() { return *app_; }

 private:
  static void WriteFile(const char* Name, const std::string& Bytes) {
    if (FILE* f = std::fopen(Name, "wb")) {
      std::fwrite(Bytes.data(), 1, Bytes.size(), f);
      std::fclose(f);
    }
  }

  ui::TMemoryDriver driver_;
  std::unique_ptr<app::TNewsApp> app_;
  std::filesystem::path dir_, previous_;
};

}  // namespace bench
