/*
 * Hands out the current account's sign key and keeps a list of the pages opened. OpenUrlInIM
 * journals a page and adds it to the list, OpenedUrls returns a copy, and a reset empties it.
 */
#include "kw/rbutil/SignAndUrl.h"

#include "kw/basalt/World.h"
#include "kw/plinth/Journal.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

std::vector<kw::OpenedUrl>& Opened() {
  static auto* opened = new std::vector<kw::OpenedUrl>();
  return *opened;
}

const bool registered = (kw::RegisterResetHook([] { Opened().clear(); }), true);

}  // namespace

namespace Util::Misc {

CKwStringW Get32ByteValueAddedSign() {
  const kw::WorldAccount& account = kw::CurrentWorld().account;
  // An account uin of 0 gives an empty sign, whatever key the record holds.
  if (account.uin == 0) return {};
  return CKwStringW(account.signKey);
}

}  // namespace Util::Misc

namespace Util::URL {

HRESULT OpenUrlInIM(LPCWSTR url, DWORD modifyLevel, LPCWSTR target) {
  // A null or empty address is refused before it reaches the journal or the list.
  if (!url || !*url) return E_INVALIDARG;
  kw::OpenedUrl opened{url, modifyLevel, target ? std::u16string(target) : std::u16string()};
  // The journal masks the sign and key query values.
  kw::JournalAppend("url.open", Util::Convert::WSToUtf8(opened.url) + " level " + std::to_string(modifyLevel) +
                                    " target \"" + Util::Convert::WSToUtf8(opened.target) + "\"");
  // Comes last because it moves the strings that the journal line reads.
  Opened().push_back(std::move(opened));
  return S_OK;
}

}  // namespace Util::URL

namespace kw {

std::vector<OpenedUrl> OpenedUrls() { return Opened(); }

}  // namespace kw
