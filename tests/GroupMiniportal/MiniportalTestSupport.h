// What the home-page tests share: a world with an account, its sign and stores, a group with a
// memo; a scripted network; a default package of our own in a locale folder of the test's; small
// zip archives made on the spot; and readers of the stored hash and the page folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GroupMiniportal/GroupMiniportalFileCenter.h"
#include "Include/IGroupMiniportalEvt.h"
#include "kw/plinth/KwBuffer.h"
#include "kw/plinth/KwDataText.h"
#include "support/ZipMaker.h"
#include "kw/basalt/World.h"
#include "kw/com/ComPtr.h"
#include "kw/core/HostCore.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/HttpTransports.h"
#include "kw/plinth/KwTimer.h"
#include "kw/plinth/Log.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"
#include "kw/services/KwUserStorage.h"
#include "kw/services/UserStores.h"

namespace miniportal {

constexpr DWORD kSelf = 10000;
constexpr DWORD kGroup = 20001;
constexpr DWORD kGroupCode = 880001;
inline constexpr char16_t kSign[] = u"S0123456789abcdef0123456789abcde";
inline constexpr char16_t kPackagePath[] = u"GlobalSysMisc:\\GMF\\2052.dat";
inline constexpr char16_t kPagePath[] = u"GlobalSysTemp:\\gm\\2052\\index.html";
inline constexpr char16_t kPageFolder[] = u"GlobalSysTemp:\\gm\\2052";

inline std::string Page(std::string text) { return testzip::MakeZip({{"index.html", std::move(text)}, {"a.css", "p{}"}}); }

// The upper-case MD5 text of bytes, as the platform's file hash writes it.
inline std::string HashOf(const std::string& bytes) {
  kw::WriteFileBytes(u"GlobalSysTemp:\\hash.tmp", bytes);
  CKwBuffer digest;
  Util::FS::GetFileHash(u"GlobalSysTemp:\\hash.tmp", digest);
  FS::DeleteFileW(u"GlobalSysTemp:\\hash.tmp");
  return Util::Convert::WSToUtf8(Util::Encode::Encode16(digest).View());
}

inline std::string ReadText(std::u16string_view path) {
  std::string bytes;
  if (!kw::ReadFileBytes(path, &bytes)) return "<none>";
  return bytes;
}

// A group operation push, written big-endian.
struct Packet {
  std::vector<BYTE> bytes;
  Packet& U8(BYTE v) {
    bytes.push_back(v);
    return *this;
  }
  Packet& U16(WORD v) { return U8(static_cast<BYTE>(v >> 8)).U8(static_cast<BYTE>(v)); }
  Packet& U32(DWORD v) { return U16(static_cast<WORD>(v >> 16)).U16(static_cast<WORD>(v)); }
  // The common head, version ver.
  static Packet Head(BYTE ver = 1) {
    Packet p;
    p.U32(kGroupCode).U8(1).U32(77).U32(1700000000).U32(3).U8(ver).U32(10001);
    return p;
  }
  // A whole push of type: a home-page body for 6, one byte for any other.
  static Packet Push(WORD type, BYTE ver = 1) {
    Packet p = Head(ver);
    p.U16(24).U16(type);
    if (type == 6) {
      p.U32(kGroup);
      for (int i = 0; i < 16; ++i) p.U8(0xAB);
      p.U32(0);
    } else {
      p.U8('x');
    }
    return p;
  }
  kw::ComPtr<IKwBuffer> Buffer() const {
    kw::ComPtr<IKwBuffer> buffer;
    Util::Data::CreateKwBuffer(buffer.put());
    buffer->SetData(bytes.empty() ? nullptr : bytes.data(), static_cast<DWORD>(bytes.size()));
    return buffer;
  }
};

// Records every home-page refresh it hears: "OnRefreshWebEvt(uin, type, record|null)".
class RefreshRecorder : public kw::HostObject<IGroupMiniportalEvt> {
 public:
  std::vector<std::string> calls;
  HRESULT OnRefreshWebEvt(DWORD groupUin, DWORD type, IKwData* data) override {
    calls.push_back("OnRefreshWebEvt(" + std::to_string(groupUin) + ", " + std::to_string(type) + ", " +
                    (data ? kw::DumpKwData(data) : std::string("null")) + ")");
    return S_OK;
  }
};

class MiniportalTest : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(true); }
  void TearDown() override { kw::ResetPlatform(); }

  // A fresh platform with the world, the network and the default package; the account's stores
  // only when stores is set; the files under root when one is given.
  void Prepare(bool stores, const std::string& root = {}) {
    kw::ResetPlatform();
    if (!root.empty()) kw::SetFileRoot(root);
    ASSERT_TRUE(kw::WorldBuilder()
                    .Account(kSelf, u"Me")
                    .Keys(kSign, u"CK-0123456789")
                    .Group(kGroup, kGroupCode, u"Hikers")
                    .Member(kSelf, kw::GroupRole::Owner, u"Me")
                    .Install());
    if (stores) kw::MapUserStoreServices(kSelf);
    net = std::make_shared<kw::http::ScriptedTransport>();
    kw::http::SetTransport(net);
    localeRoot = kw::FileRoot() + "/installed";
    kw::SetLocaleResourceRoot(localeRoot);
    SetDefaultPackage(Page("default page"));
  }

  void SetDefaultPackage(const std::string& bytes) {
    std::filesystem::create_directories(localeRoot + "/locale");
    const std::string path = localeRoot + "/locale/DGM.dat";
    ::unlink(path.c_str());
    if (bytes.empty()) return;
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  static kw::ComPtr<IKwStorageNode> HashNode() {
    kw::ComPtr<IKwUserStorage> storage;
    EXPECT_EQ(kw::CreateUserStorageService(kSelf, IKwUserStorage::iid, storage.put_void()), S_OK);
    kw::ComPtr<IKwStorageNode> node;
    storage->OpenNode(u"Tessel", 0, 1, node.put());
    return node;
  }
  // The stored hash text; "<none>" when nothing is stored.
  static std::string StoredHash() {
    CKwBSTR value;
    if (FAILED(HashNode()->GetStr(u"RegGMHash_2052", value.put()))) return "<none>";
    return Util::Convert::WSToUtf8(value.View());
  }
  static void StoreHash(const std::string& hash) { HashNode()->SetStr(u"RegGMHash_2052", Util::Convert::Utf8ToWS(hash.c_str()).GetString()); }

  // The request's hash item, from the URL the bundle template makes.
  std::string RequestedHash(size_t index) const {
    const std::string& url = net->Requests().at(index).request.url;
    const size_t at = url.find("hash=");
    if (at == std::string::npos) return "<no hash item>";
    return url.substr(at + 5, url.find('&', at) - at - 5);
  }

  static void Run() { kw::Scheduler::RunUntilQuiet(); }

  static bool Logged(int level, std::u16string_view text, std::u16string_view tag = u"GroupMiniport") {
    return kw::Logs().Find(level, tag, text).has_value();
  }

  std::shared_ptr<kw::http::ScriptedTransport> net;
  std::string localeRoot;
};

}  // namespace miniportal
