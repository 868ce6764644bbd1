#include "config/NewsParams.h"

#include <cerrno>
#include <cstring>

#include "sys/AtomicFile.h"
#include "sys/FileRead.h"

namespace config {
namespace {

constexpr char SignatureText[6] = {'R', 'a', 'v', 'l', 'o', 'k'};

// A length byte beyond the field's size would let a reader run into the
// next field; such a field keeps only what fits.
template <std::size_t N>
void ClampLength(TParamString<N>& field) {
  if (field.Length > N) field.Length = static_cast<std::uint8_t>(N);
}

}  // namespace

const char* const ForeignParamsMessage =
    "*** Your version of \"RAVLOK.PRM\" and \"RAVLOK.GRP\" are for a\n"
    "    previous version of the Ravlok program.   Upgrade these\n"
    "    files by running \"ZORVANEX\".\n";

TNewsParams ZeroParams() {
  TNewsParams params;
  std::memset(&params, 0, sizeof params);
  return params;
}

TNewsParams NewParams() {
  TNewsParams params = ZeroParams();
  std::memcpy(params.Signature, SignatureText, sizeof SignatureText);
  params.VersionBytes[0] = 0;
  params.VersionBytes[1] = 1;
  params.MaxArticles.Set("0");
  return params;
}

bool IsSetupComplete(const TNewsParams& p) {
  return !p.NewsServer.Empty() && !p.UserName.Empty() && !p.Organization.Empty() && !p.MailUser.Empty() &&
         !p.MailHost.Empty() && !p.TimeZone.Empty();
}

int MaxArticlesLimit(const TNewsParams& params) {
  const std::string text = params.MaxArticles.Text();
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return NoArticleLimit;
  // At most five characters: the value always fits.
  long value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return NoArticleLimit;
    value = value * 10 + (text[i] - '0');
  }
  if (value == 0) return NoArticleLimit;
  return static_cast<int>(negative ? -value : value);
}

TLoadParamsResult LoadParams(TNewsParams& params) {
  TLoadParamsResult result;
  params = ZeroParams();
  std::string bytes;
  sys::TFileStatus status = sys::ReadFileBytes(ParamFileName, bytes, sizeof(TNewsParams));
  if (!status.Ok() || bytes.size() > sizeof(TNewsParams)) {
    params = NewParams();
    result.Outcome = TLoadParamsResult::NewRecord;
    // The user's good settings may be behind the failure: say so before a
    // dialog's OK writes the empty record over them.
    if (!status.Ok() && status.Errno != ENOENT) {
      result.Outcome = TLoadParamsResult::Unreadable;
      result.Message =
          std::string(ParamFileName) + " could not be read: " + status.Reason +
          ". Ravlok starts with empty settings; accepting Setup or Preferences will replace the file.";
    }
    return result;
  }
  // A shorter file fills only the first bytes; the rest stays zero.
  std::memcpy(params.Data(), bytes.data(), bytes.size());
  if (std::memcmp(params.Signature, SignatureText, sizeof SignatureText) != 0) {
    result.Outcome = TLoadParamsResult::ForeignSignature;
    result.Message = ForeignParamsMessage;
    result.ExitCode = ForeignParamsExitCode;
    return result;
  }
  ClampLength(params.UserName);
  ClampLength(params.Organization);
  ClampLength(params.MailUser);
  ClampLength(params.MailHost);
  ClampLength(params.TimeZone);
  ClampLength(params.NewsServer);
  ClampLength(params.MaxArticles);
  result.Outcome = TLoadParamsResult::Loaded;
  return result;
}

TStoreStatus SaveParams(const TNewsParams& params) {
  std::string_view bytes(reinterpret_cast<const char*>(params.Data()), sizeof params);
  sys::TFileStatus status = sys::WriteFileAtomic(ParamFileName, bytes);
  if (!status.Ok()) return TStoreStatus::Failure(WriteFailureText(ParamFileName, status.Reason));
  return TStoreStatus::Success();
}

}  // namespace config
