// CGroupFeedsJsonParser: one feeds reply (a UTF-8 JSON document) turned into a GroupFeedsParseResult
// record: one GroupFeedItem per usable frame of "f", the latest text feed of "lt" and two time
// stamps. Made for one reply; keeps no state but its fixed type table.
//
// jsoncpp's own type tests and conversions differ from what the feeds need (booleans are numbers
// here, null counts as an object and as an array, conversions never fail), so every value is read
// through the predicates and reading rules below, never through asUInt, asInt or asString.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include <json/value.h>

#include "kw/com/Types.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwString.h"

class CGroupFeedsJsonParser {
 public:
  // What made the last Parse fail; None after a success.
  enum class Failure { None, NoOut, TooLarge, TooDeep, NotJson, NotObject, NoCode, ServerCode, BadList, NoMemory };

  // A reply body above this is refused unread.
  static constexpr size_t kMaxBodyBytes = 4u * 1024 * 1024;
  // Arrays and objects nested deeper than this are refused before jsoncpp sees the text.
  static constexpr size_t kMaxDepth = 64;

  using FeedTypeParser = BOOL (CGroupFeedsJsonParser::*)(Json::Value data, IKwData** ppItem);

  CGroupFeedsJsonParser();

  // 1 with one reference to the result in *ppResult, or 0 with *ppResult untouched.
  BOOL Parse(std::string_view text, IKwData** ppResult);
  BOOL ParseFeedItem(const Json::Value& frame, IKwData** ppItem);
  Failure LastFailure() const { return m_failure; }

  // The JSON stage of Parse alone: TRUE with the root when text is one RFC 8259 document within the
  // size and depth caps.
  static BOOL ReadJsonDocument(std::string_view text, Json::Value& root, Failure* failure = nullptr);

  // String bytes up to the first NUL, UTF-8 to wide, with six HTML entities replaced one level.
  static CKwStringW DecodeFeedText(std::string_view bytes);

  // Predicates.
  static bool IsNumber(const Json::Value& v);  // integer, real or boolean
  static bool IsString(const Json::Value& v);
  static bool IsObject(const Json::Value& v);  // object or null
  static bool IsArray(const Json::Value& v);   // array or null

  // Reading rules; none fails.
  static CKwStringW ReadPlainText(const Json::Value& v);
  static CKwStringW ReadDecodedText(const Json::Value& v);
  static DWORD ReadUnsigned(const Json::Value& v);
  static INT64 ReadInt64(const Json::Value& v);
  static int ReadSigned32(const Json::Value& v);  // the result code "c" only

 private:
  // ParseFeedItem; with owned set (the frame's own value, frame being *owned) the type parser's copy
  // of "d" takes the frame's value instead of duplicating it: Parse hands each frame over once.
  BOOL ParseFrame(const Json::Value& frame, Json::Value* owned, IKwData** ppItem);

  BOOL ParseAlbumPhotoFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseAlbumPhotoContentFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseBbsPostFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseBbsReplyFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseSignatureFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseImpressionFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseChatLogFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseChatUserLogFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseTextIdPhotoFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseTextIdPhotoContentFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseSharedFileFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseSharedFileNameFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseActivityFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseActivityNameFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseActivityContentFeed(Json::Value data, IKwData** ppItem);
  BOOL ParseVoteFeed(Json::Value data, IKwData** ppItem);

  BOOL ParseAlbumPhoto(const Json::Value& data, bool withContent, IKwData** ppItem);
  BOOL ParseBbs(const Json::Value& data, bool anyContent, IKwData** ppItem);
  BOOL ParseChatLog(const Json::Value& data, int linkType, IKwData** ppItem);
  BOOL ParseTextIdPhoto(const Json::Value& data, bool withContent, IKwData** ppItem);

  std::map<std::u16string, FeedTypeParser> m_typeTable;
  Failure m_failure = Failure::None;
};
