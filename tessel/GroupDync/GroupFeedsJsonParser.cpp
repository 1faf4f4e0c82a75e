/*
 * Turns a group feeds JSON document into one IKwData result: the list of feed records, the
 * modification time and the latest text feed. ReadJsonDocument has JsonRecogniser check the text
 * before jsoncpp reads it, Parse judges the outer object, and ParseFrame picks a type parser from
 * m_typeTable by the frame's "t" code. The type parsers read members through the Read rules, which
 * turn a missing or mistyped value into 0 or empty text, and write them through ItemWriter. A bad
 * outer object fails the whole document with its reason in m_failure, while a bad frame costs only
 * itself.
 */
#include "GroupDync/GroupFeedsJsonParser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/reader.h>

#include "Frame/BundleString.h"
#include "Frame/GroupHelpers.h"
#include "Frame/KwLog.h"
#include "Frame/ServerAddress.h"
#include "GroupDync/JsonGrammar.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Encode.h"
#include "kw/plinth/FmtString.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;
using Failure = CGroupFeedsJsonParser::Failure;

constexpr LPCWSTR kParseFunction = u"CGroupFeedsJsonParser::Parse";
// A double holds each integer up to this magnitude exactly; 2^53 + 1 is the first one it cannot
// hold.
constexpr double kTwoPow53 = 9007199254740992.0;

// ---- Record building ---------------------------------------------------------------------------

// A feed text put into a "url" path: RFC 3986 unreserved characters stay, everything else is
// percent-encoded, so a server text can neither leave its path segment nor add query parameters
// to the jump address that carries the user's key.
CKwStringW PathPiece(const CKwStringW& text) { return Util::Encode::EncodeUrl(text.GetString(), TRUE, TRUE); }

// The fields of one record in the order they are written.
class ItemWriter {
 public:
  // Creation may fail. The setters then do nothing and HandOut returns FALSE, so a type parser can
  // chain its writes without testing in between.
  ItemWriter() { Util::Data::CreateKwData(m_item.put()); }
  bool Ok() const { return static_cast<bool>(m_item); }
  ItemWriter& Str(LPCWSTR key, const CKwStringW& value) {
    if (m_item) m_item->SetStr(key, value.GetString());
    return *this;
  }
  ItemWriter& DWord(LPCWSTR key, DWORD value) {
    if (m_item) m_item->SetDWord(key, value);
    return *this;
  }
  ItemWriter& Int64(LPCWSTR key, INT64 value) {
    if (m_item) m_item->SetInt64(key, value);
    return *this;
  }
  // Passes the writer's reference to the caller, so it works once: a second call finds no item and
  // returns FALSE. On FALSE *ppItem is left as it was.
  BOOL HandOut(IKwData** ppItem) {
    if (!m_item) return FALSE;
    *ppItem = m_item.Detach();
    return TRUE;
  }

 private:
  ComPtr<IKwData> m_item;
};

// The const operator[] of jsoncpp accepts only an object or null, so other kinds get the shared
// null here, as a missing key does. The result is a reference into data and lives no longer than
// data does.
const Json::Value& Member(const Json::Value& data, const char* key) {
  static const Json::Value kNull;
  return data.isObject() ? data[key] : kNull;
}

// An id that is missing, mistyped or out of range comes out as 0, which every type parser except
// ParseVoteFeed takes as a reason to reject the feed.
DWORD Uin(const Json::Value& data, const char* key = "u") { return CGroupFeedsJsonParser::ReadUnsigned(Member(data, key)); }
DWORD TimeStamp(const Json::Value& data) { return CGroupFeedsJsonParser::ReadUnsigned(Member(data, "ct")); }
CKwStringW Decoded(const Json::Value& data, const char* key) {
  return CGroupFeedsJsonParser::ReadDecodedText(Member(data, key));
}
CKwStringW Plain(const Json::Value& data, const char* key) {
  return CGroupFeedsJsonParser::ReadPlainText(Member(data, key));
}
DWORD Unsigned(const Json::Value& data, const char* key) {
  return CGroupFeedsJsonParser::ReadUnsigned(Member(data, key));
}

}  // namespace

// ---- Predicates and reading rules --------------------------------------------------------------

bool CGroupFeedsJsonParser::IsNumber(const Json::Value& v) {
  // Booleans count as numbers, so a true reads as 1 and a false as 0.
  return v.type() == Json::intValue || v.type() == Json::uintValue || v.type() == Json::realValue ||
         v.type() == Json::booleanValue;
}
bool CGroupFeedsJsonParser::IsString(const Json::Value& v) { return v.type() == Json::stringValue; }
// Null passes as an object, and below as an array, so an absent member means an empty one and only
// a value of another kind is refused. Code that goes on to index or size the value must still ask
// isObject or isArray.
bool CGroupFeedsJsonParser::IsObject(const Json::Value& v) {
  return v.type() == Json::objectValue || v.type() == Json::nullValue;
}
bool CGroupFeedsJsonParser::IsArray(const Json::Value& v) {
  return v.type() == Json::arrayValue || v.type() == Json::nullValue;
}

namespace {

// A number as the feeds carry it: integers exact up to 2^53 in magnitude, beyond that as reals.
double AsReal(const Json::Value& v) {
  switch (v.type()) {
    case Json::intValue: return static_cast<double>(v.asLargestInt());
    case Json::uintValue: return static_cast<double>(v.asLargestUInt());
    case Json::realValue: return v.asDouble();
    case Json::booleanValue: return v.asBool() ? 1.0 : 0.0;
    default: return 0.0;
  }
}

}  // namespace

DWORD CGroupFeedsJsonParser::ReadUnsigned(const Json::Value& v) {
  if (!IsNumber(v)) return 0;
  const double d = AsReal(v);
  if (!(d >= 0.0 && d <= 4294967295.0)) return 0;
  return static_cast<DWORD>(std::trunc(d));
}

// Truncates toward zero, so -3.7 gives -3; 2147483648 is one past the range and gives 0.
int CGroupFeedsJsonParser::ReadSigned32(const Json::Value& v) {
  if (!IsNumber(v)) return 0;
  const double d = AsReal(v);
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) return 0;
  return static_cast<int>(std::trunc(d));
}

// Integers up to 2^53 in magnitude are returned untouched. Larger ones go through a double and may
// be rounded: 9007199254740993 comes back as 9007199254740992. Unlike the two narrower rules, a
// value past the range is held at the end of the range instead of becoming 0.
INT64 CGroupFeedsJsonParser::ReadInt64(const Json::Value& v) {
  if (v.type() == Json::intValue) {
    const INT64 i = v.asLargestInt();
    if (i >= -static_cast<INT64>(kTwoPow53) && i <= static_cast<INT64>(kTwoPow53)) return i;
  }
  if (v.type() == Json::uintValue && v.asLargestUInt() <= static_cast<UINT64>(kTwoPow53))
    return static_cast<INT64>(v.asLargestUInt());
  if (!IsNumber(v)) return 0;
  // The upper literal below has no exact double and rounds up to 2^63, the first value the cast
  // could not take, which is why that comparison must include equality.
  const double d = std::trunc(AsReal(v));
  // Beyond the 64-bit range the value stays at the nearest end.
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<INT64>(d);
}

// For ids, addresses and type codes, whose characters must stay as sent: entities are not
// replaced. A number gives empty text, a boolean its word. The text ends at the first NUL, and the
// begin and end pointers are used because a JSON string may contain one.
CKwStringW CGroupFeedsJsonParser::ReadPlainText(const Json::Value& v) {
  if (v.type() == Json::booleanValue) return v.asBool() ? u"true" : u"false";
  if (v.type() != Json::stringValue) return {};
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!v.getString(&begin, &end) || !begin) return {};
  const std::string_view bytes(begin, static_cast<size_t>(end - begin));
  return Util::Convert::Utf8ToWS(bytes.substr(0, bytes.find('\0')));
}

// The same rule for text meant for display, with entities replaced.
CKwStringW CGroupFeedsJsonParser::ReadDecodedText(const Json::Value& v) {
  if (v.type() == Json::booleanValue) return v.asBool() ? u"true" : u"false";
  if (v.type() != Json::stringValue) return {};
  const char* begin = nullptr;
  const char* end = nullptr;
  if (!v.getString(&begin, &end) || !begin) return {};
  return DecodeFeedText(std::string_view(begin, static_cast<size_t>(end - begin)));
}

// "&amp;lt;" holds no "&lt;" when that step runs, and the last step makes it "&lt;". With "&amp;"
// replaced first, it would end as "<". Entities not named here stay as they are.
CKwStringW CGroupFeedsJsonParser::DecodeFeedText(std::string_view bytes) {
  CKwStringW text = Util::Convert::Utf8ToWS(bytes.substr(0, bytes.find('\0')));
  if (text.View().find(u'&') == std::u16string_view::npos) return text;  // no entity to replace
  // "&amp;" goes last so that an escaped entity comes out one level only.
  text.Replace(u"&nbsp;", u" ");
  text.Replace(u"&lt;", u"<");
  text.Replace(u"&gt;", u">");
  text.Replace(u"&apos;", u"'");
  text.Replace(u"&quot;", u"\"");
  text.Replace(u"&amp;", u"&");
  return text;
}

// ---- Document ----------------------------------------------------------------------------------

CGroupFeedsJsonParser::CGroupFeedsJsonParser() {
  // The keys are the values of a frame's "t". A code without a row makes ParseFrame return FALSE
  // and the frame is left out of the list, so a new feed type needs both a row and a parser of
  // this signature.
  m_typeTable[u"up"] = &CGroupFeedsJsonParser::ParseAlbumPhotoFeed;
  m_typeTable[u"cp"] = &CGroupFeedsJsonParser::ParseAlbumPhotoContentFeed;
  m_typeTable[u"cb"] = &CGroupFeedsJsonParser::ParseBbsPostFeed;
  m_typeTable[u"rb"] = &CGroupFeedsJsonParser::ParseBbsReplyFeed;
  m_typeTable[u"si"] = &CGroupFeedsJsonParser::ParseSignatureFeed;
  m_typeTable[u"im"] = &CGroupFeedsJsonParser::ParseImpressionFeed;
  m_typeTable[u"ct"] = &CGroupFeedsJsonParser::ParseChatLogFeed;
  m_typeTable[u"cu"] = &CGroupFeedsJsonParser::ParseChatUserLogFeed;
  m_typeTable[u"upn"] = &CGroupFeedsJsonParser::ParseTextIdPhotoFeed;
  m_typeTable[u"cpn"] = &CGroupFeedsJsonParser::ParseTextIdPhotoContentFeed;
  m_typeTable[u"su"] = &CGroupFeedsJsonParser::ParseSharedFileFeed;
  m_typeTable[u"sd"] = &CGroupFeedsJsonParser::ParseSharedFileNameFeed;
  m_typeTable[u"ca"] = &CGroupFeedsJsonParser::ParseActivityFeed;
  m_typeTable[u"ja"] = &CGroupFeedsJsonParser::ParseActivityNameFeed;
  m_typeTable[u"ba"] = &CGroupFeedsJsonParser::ParseActivityContentFeed;
  // Shares the parser of "upn". The records stay distinguishable because ParseFrame writes the
  // code it looked up as "type".
  m_typeTable[u"ci"] = &CGroupFeedsJsonParser::ParseTextIdPhotoFeed;
  m_typeTable[u"cv"] = &CGroupFeedsJsonParser::ParseVoteFeed;
}

// Use root only after TRUE. The failure pointer may be null, and when given it receives None on
// success.
BOOL CGroupFeedsJsonParser::ReadJsonDocument(std::string_view text, Json::Value& root, Failure* failure) {
  auto fail = [&](Failure why) {
    if (failure) *failure = why;
    return FALSE;
  };
  // Tested first, so an oversized body is refused before anything walks it.
  if (text.size() > kMaxBodyBytes) return fail(Failure::TooLarge);
  // Must come before jsoncpp, whose reader recurses per level and throws once its stack limit is
  // passed. Excess depth is thus answered here with TooDeep, and the limit set below lies 8 above
  // kMaxDepth so that it is not reached first.
  JsonRecogniser recogniser(text, kMaxDepth);
  switch (recogniser.Check()) {
    case JsonRecogniser::Result::Json: break;
    case JsonRecogniser::Result::TooDeep: return fail(Failure::TooDeep);
    case JsonRecogniser::Result::NotJson: return fail(Failure::NotJson);
  }
  // Declared outside the block because text may become a view of it and has to stay valid until
  // the parse is done.
  std::string zeroed;
  if (!recogniser.OutOfRange().empty()) {
    // Each such number becomes a 0, which every reading rule gives for it.
    size_t from = 0;
    // The ranges must come in ascending order without overlap, since from only moves forward. If
    // {"a":1e999,"b":2} has the range start 5, length 5, the pieces are {"a": then 0 then ,"b":2}
    // and the result is {"a":0,"b":2}.
    for (const auto& [start, length] : recogniser.OutOfRange()) {
      zeroed.append(text.substr(from, start - from));
      zeroed.push_back('0');
      from = start + length;
    }
    zeroed.append(text.substr(from));
    text = zeroed;
  }
  Json::CharReaderBuilder builder;
  // Has to precede the three assignments below: strictMode sets these same keys and would undo
  // them.
  Json::CharReaderBuilder::strictMode(&builder.settings_);
  builder.settings_["strictRoot"] = false;     // a root of any kind is JSON; the caller judges it
  builder.settings_["rejectDupKeys"] = false;  // RFC 8259 allows them; the last one counts
  builder.settings_["stackLimit"] = static_cast<int>(kMaxDepth) + 8;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors)) return fail(Failure::NotJson);
  if (failure) *failure = Failure::None;
  return TRUE;
}

// Once ppResult is known to be non-null it is cleared, so the caller finds null after every later
// failure and GetContent-like partial results cannot occur: the pointer is set only at the very
// end.
BOOL CGroupFeedsJsonParser::Parse(std::string_view text, IKwData** ppResult) {
  m_failure = Failure::None;
  auto fail = [&](Failure why) {
    m_failure = why;
    return FALSE;
  };
  if (!ppResult) return fail(Failure::NoOut);
  *ppResult = nullptr;
  Json::Value root;
  Failure why = Failure::None;
  if (!ReadJsonDocument(text, root, &why)) return fail(why);
  // A root of [] fails here as NotObject. A root of null passes and fails at the next test as
  // NoCode, because Member finds no "c" in it.
  if (!IsObject(root)) return fail(Failure::NotObject);

  const Json::Value& code = Member(root, "c");
  if (!IsNumber(code)) return fail(Failure::NoCode);
  const int returnCode = ReadSigned32(code);
  if (returnCode != 0) {
    CKwStringW line(kLogExceptionPrefix);
    line += u"GroupFeeds Return Code: %d";
    KW_LOG_FORMAT(kParseFunction, LogLevel::Error, LogTag::GroupDync, line.GetString(), returnCode);
    return fail(Failure::ServerCode);
  }

  const DWORD lastModify = ReadUnsigned(Member(root, "t"));
  ComPtr<IKwData> latest;
  // The result is ignored on purpose of form: without a usable "lt" the item stays null and its
  // time 0, and the feed list is still read.
  ParseFeedItem(Member(root, "lt"), latest.put());
  DWORD latestTime = 0;
  if (latest) latest->GetDWord(u"timestamp", &latestTime);

  // Each frame is read once: its values are handed to the type parsers rather than copied.
  Json::Value none;
  // isMember is asked first because the non-const operator[] would insert the missing key. A
  // missing or null "f" gives an empty list and still succeeds, while a string or an object there
  // fails as BadList.
  Json::Value& frames = root.isObject() && root.isMember("f") ? root["f"] : none;
  if (!IsArray(frames)) return fail(Failure::BadList);
  ComPtr<IKwArray> list;
  if (!Util::Data::CreateKwArray(list.put()) || !list) return fail(Failure::NoMemory);
  const Json::ArrayIndex count = frames.isArray() ? frames.size() : 0;
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    ComPtr<IKwData> item;
    Json::Value& frame = frames[i];
    // A frame of unknown type, or one its parser rejects, is skipped and the loop goes on. The
    // index logged below is therefore the place in "f", which can be higher than the place in the
    // list.
    if (!ParseFrame(frame, &frame, item.put()) || !item) continue;
    list->AppendData(item.get());
    const CKwStringW type(Util::Data::GetKwDataStr(item.get(), u"type"));
    KW_LOG_FORMAT(kParseFunction, LogLevel::Info, LogTag::GroupDync, u"GroupFeeds[%u] type: %s",
                  static_cast<DWORD>(i), type);
  }

  ComPtr<IKwData> result;
  if (!Util::Data::CreateKwData(result.put()) || !result) return fail(Failure::NoMemory);
  result->SetDWord(u"dwLastModifyTS", lastModify);
  result->SetDWord(u"dwLatestTextTS", latestTime);
  result->SetData(u"LatestTextFeed", latest.get());
  result->SetArray(u"arFeedsList", list.get());
  *ppResult = result.Detach();
  return TRUE;
}

// For a frame that must stay intact: with no owner passed, "d" is copied.
BOOL CGroupFeedsJsonParser::ParseFeedItem(const Json::Value& frame, IKwData** ppItem) {
  return ParseFrame(frame, nullptr, ppItem);
}

// When owned is given it must be the very value frame refers to, and not a const one, because its
// "d" is moved out through a const_cast. After that the frame's "d" no longer holds its data and
// must not be read again.
BOOL CGroupFeedsJsonParser::ParseFrame(const Json::Value& frame, Json::Value* owned, IKwData** ppItem) {
  if (!ppItem || !IsObject(frame)) return FALSE;
  const Json::Value& type = Member(frame, "t");
  const Json::Value& data = Member(frame, "d");
  // A missing or null "d" passes and reaches the type parser as an empty object. Its member id
  // then reads as 0, so of all the types only "cv" still yields a record.
  if (!IsString(type) || !IsObject(data)) return FALSE;
  const CKwStringW code = ReadPlainText(type);
  const auto entry = m_typeTable.find(code.str());
  if (entry == m_typeTable.end()) return FALSE;
  ComPtr<IKwData> item;
  // The type parser gets "d" as a value of its own: a copy, or the frame's own value when the frame
  // is handed over (data is then a member of *owned).
  Json::Value copy = data.isNull()  ? Json::Value(Json::objectValue)
                     : owned ? std::move(const_cast<Json::Value&>(data))
                             : data;
  if (!(this->*(entry->second))(std::move(copy), item.put()) || !item) return FALSE;
  // Written here, after the parser succeeded, so the type parsers need not know which code chose
  // them.
  item->SetStr(u"type", code.GetString());
  *ppItem = item.Detach();
  return TRUE;
}

// ---- Album photos, board posts, signatures, impressions, chat logs -----------------------------

BOOL CGroupFeedsJsonParser::ParseAlbumPhoto(const Json::Value& data, bool withContent, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  // These ids are numbers, and an absent one becomes 0 in the path. With "ad" 12 and "pd" 34 the
  // url is album/show/alid/12/pid/34, a path without a host.
  const DWORD albumId = Unsigned(data, "ad");
  const DWORD photoId = Unsigned(data, "pd");
  CKwStringW url;
  url.Format(u"album/show/alid/%lu/pid/%lu", albumId, photoId);
  // The picture address comes from a bundle template filled with three numbers. The text-id photo
  // feeds bring a whole address instead.
  CFmtString snapshot;
  snapshot.PropertyDWord(u"GCODE", Unsigned(data, "g"), u"%lu");
  snapshot.PropertyDWord(u"ALBUMID", albumId, u"%lu");
  snapshot.PropertyDWord(u"FILEID", Unsigned(data, "fd"), u"%lu");
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"phototitle", Decoded(data, "t")).Str(u"albumtitle", Decoded(data, "at"));
  // The key is absent, not empty, in records made without content.
  if (withContent) w.Str(u"content", Decoded(data, "c"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", url);
  w.Str(u"snapshot_url", snapshot.DoFormat(LoadBundleString(u"GROUP_ALBUM_SNAPSHOT_40")));
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseAlbumPhotoFeed(Json::Value data, IKwData** ppItem) {
  return ParseAlbumPhoto(data, false, ppItem);
}
BOOL CGroupFeedsJsonParser::ParseAlbumPhotoContentFeed(Json::Value data, IKwData** ppItem) {
  return ParseAlbumPhoto(data, true, ppItem);
}

BOOL CGroupFeedsJsonParser::ParseBbs(const Json::Value& data, bool anyContent, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  const Json::Value& c = Member(data, "c");
  // The two board types differ only here, for a boolean "c": with true, a reply gets the text
  // "true" and a post gets empty text. A number gives empty text in both.
  const CKwStringW content = (anyContent || IsString(c)) ? ReadDecodedText(c) : CKwStringW();
  CKwStringW url;
  url.Format(u"bbs/view/cd/%lu/td/%lu", Unsigned(data, "cid"), Unsigned(data, "tid"));
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"title", Decoded(data, "t")).Str(u"content", content);
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", url);
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseBbsPostFeed(Json::Value data, IKwData** ppItem) { return ParseBbs(data, false, ppItem); }
BOOL CGroupFeedsJsonParser::ParseBbsReplyFeed(Json::Value data, IKwData** ppItem) { return ParseBbs(data, true, ppItem); }

// The record has no "url", like those of impressions and shared file names.
BOOL CGroupFeedsJsonParser::ParseSignatureFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"sign", Decoded(data, "s"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin);
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseImpressionFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  // This "d" lies inside the frame's own "d": {"t":"im","d":{"d":7}} gives uin 7.
  const DWORD uin = Uin(data, "d");  // an impression names its member under "d"
  if (uin == 0) return FALSE;
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"impress", Decoded(data, "ew"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin);
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseChatLog(const Json::Value& data, int linkType, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const Json::Value& msg = Member(data, "msg");
  // A missing "msg" passes and leaves the text empty, and the feed is still recorded. A "msg" of
  // another kind rejects it.
  if (!IsArray(msg)) return FALSE;
  CKwStringW text;
  const Json::ArrayIndex count = msg.isArray() ? msg.size() : 0;
  for (Json::ArrayIndex i = 0; i < count; ++i) {
    const Json::Value& piece = msg[i];
    if (!piece.isObject() || !IsString(piece["v"])) continue;
    // The blank goes before each piece that has a string "v", so "a" and "b" give " a b" with a
    // leading blank. A skipped piece leaves no blank behind.
    text += u' ';
    text += ReadDecodedText(piece["v"]);
  }
  const DWORD time = TimeStamp(data);
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  const CKwStringW name = Decoded(data, "mxn");
  CKwStringW url;
  // The link is built from the feed's own time, where a missing "ct" goes in as 0. Its last part
  // is the linkType given by the callers: 1 for "ct" feeds, 2 for "cu" feeds.
  url.Format(u"chatlog/index/st/%s/type/%d", FormatDateText(static_cast<INT64>(time), FALSE), linkType);
  ItemWriter w;
  w.Str(u"membname", name).Str(u"msg", text).DWord(u"timestamp", time).Str(u"url", url).DWord(u"uin", uin);
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseChatLogFeed(Json::Value data, IKwData** ppItem) { return ParseChatLog(data, 1, ppItem); }
BOOL CGroupFeedsJsonParser::ParseChatUserLogFeed(Json::Value data, IKwData** ppItem) {
  return ParseChatLog(data, 2, ppItem);
}

// ---- Text-id photos, shared files, activities, votes -------------------------------------------

BOOL CGroupFeedsJsonParser::ParseTextIdPhoto(const Json::Value& data, bool withContent, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  CKwStringW url(u"impress/show/alid/");
  // The ids are text here, so each is encoded before it joins the path: "a&b" becomes "a%26b".
  // Plain is used because replacing entities would change the id.
  url += PathPiece(Plain(data, "ad"));
  url += u"/pd/";
  url += PathPiece(Plain(data, "pd"));
  // A picture address from the server is fetched only over the web.
  CKwStringW snapshot = Plain(data, "surl");
  // A refused address only empties this field; the feed itself is kept, without a picture.
  if (!IsServerAddressAllowed(snapshot.View())) snapshot.Empty();
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"phototitle", Decoded(data, "t")).Str(u"albumtitle", Decoded(data, "at"));
  w.Str(u"snapshot_url", snapshot);
  if (withContent) w.Str(u"content", Decoded(data, "c"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", url);
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseTextIdPhotoFeed(Json::Value data, IKwData** ppItem) {
  return ParseTextIdPhoto(data, false, ppItem);
}
BOOL CGroupFeedsJsonParser::ParseTextIdPhotoContentFeed(Json::Value data, IKwData** ppItem) {
  return ParseTextIdPhoto(data, true, ppItem);
}

BOOL CGroupFeedsJsonParser::ParseSharedFileFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  CFmtString icon;
  // Encoded before it enters the template, because the icon name is server text that becomes part
  // of an address.
  icon.PropertyStr(u"IC", PathPiece(Plain(data, "ic")).GetString());
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"fileName", Decoded(data, "lf"));
  // The size is read as 64 bits: a file of 4294967296 bytes would come out of ReadUnsigned as 0.
  w.Int64(u"fileSize", ReadInt64(Member(data, "sz"))).DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin);
  w.Str(u"fileIconUrl", icon.DoFormat(LoadBundleString(u"IDS_GROUP_SHARE_FILE_ICON_URL"))).Str(u"url", u"share");
  return w.HandOut(ppItem);
}

// Shorter than the "su" record: size, icon and url are not written, so a reader of the record
// cannot count on those keys.
BOOL CGroupFeedsJsonParser::ParseSharedFileNameFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"fileName", Decoded(data, "lf"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin);
  return w.HandOut(ppItem);
}

namespace {
// Shared by the three activity types. "a" 15 gives activity/show/a/15, and a missing id gives a
// path ending in 0 rather than an empty one.
CKwStringW ActivityUrl(const Json::Value& data) {
  CKwStringW url;
  url.Format(u"activity/show/a/%lu", Unsigned(data, "a"));
  return url;
}
}  // namespace

BOOL CGroupFeedsJsonParser::ParseActivityFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  CFmtString picture;
  picture.PropertyDWord(u"CATID", Unsigned(data, "ca"), u"%lu");
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"activityName", Decoded(data, "na"));
  // Here "ad" is display text, though the photo feeds keep the album id under the same key. Keys
  // have a meaning only within their feed type.
  w.Str(u"activityAddress", Decoded(data, "ad"));
  // Each of the three times reads as 0 when absent or out of range, and the feed is kept all the
  // same.
  w.DWord(u"startTime", Unsigned(data, "stm")).DWord(u"endTime", Unsigned(data, "etm"));
  w.DWord(u"joinDeadline", Unsigned(data, "jtm"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", ActivityUrl(data));
  w.Str(u"activityPicUrl", picture.DoFormat(LoadBundleString(u"IDS_GROUP_ACTIVITY_PIC_URL")));
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseActivityNameFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"activityName", Decoded(data, "na"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", ActivityUrl(data));
  return w.HandOut(ppItem);
}

// "t" and "c" go out as title and content, and the activity's name is not written, unlike in the
// other two activity records.
BOOL CGroupFeedsJsonParser::ParseActivityContentFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);
  if (uin == 0) return FALSE;
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"title", Decoded(data, "t")).Str(u"content", Decoded(data, "c"));
  w.DWord(u"timestamp", TimeStamp(data)).DWord(u"uin", uin).Str(u"url", ActivityUrl(data));
  return w.HandOut(ppItem);
}

BOOL CGroupFeedsJsonParser::ParseVoteFeed(Json::Value data, IKwData** ppItem) {
  if (!ppItem) return FALSE;
  const DWORD uin = Uin(data);  // read, never tested: a vote may come without its member
  const DWORD voteId = Unsigned(data, "vid");
  CFmtString url;
  url.PropertyDWord(u"Vid", voteId, u"%lu");
  ItemWriter w;
  w.Str(u"membname", Decoded(data, "mxn")).Str(u"title", Decoded(data, "t"));
  // The template is a literal here: voteId 9 takes the place of $Vid$ and gives vote/act/vid/9.
  // The uin written next may be 0.
  w.Str(u"url", url.DoFormat(u"vote/act/vid/$Vid$")).DWord(u"voteid", voteId).DWord(u"uin", uin);
  w.DWord(u"timestamp", TimeStamp(data));
  return w.HandOut(ppItem);
}
