/*
 * Feeds small XML documents to ReadCampusUserInfoFile and checks the record it fills, mostly as
 * dumped text. The fixture fixes the clock so that a defaulted time is known; Read writes the
 * document to a temp path and reads it back as the answer for member 10001. Items of type 6 land
 * in KwArrayPhotoInfo and the other types used here in KwArrayTitleInfo, newest first, while a
 * rejected document leaves the record untouched. Record and prefetch list live as long as one
 * test, so tests that loop over cases clear the record before each read.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "CampusGroup/CampusUserInfoDoc.h"
#include "kw/com/Bstr.h"
#include "kw/com/ComPtr.h"
#include "kw/plinth/Clock.h"
#include "kw/plinth/FS.h"
#include "kw/plinth/KwData.h"
#include "kw/plinth/KwDataText.h"
#include "kw/plinth/Platform.h"
#include "kw/plinth/TextConvert.h"

namespace {

using kw::ComPtr;

constexpr DWORD kMember = 10001;
// The clock is set to this value, so it is also the update time expected when a document brings
// none of its own.
constexpr DWORD kNow = 1700000000;
constexpr const char16_t* kPath = u"GlobalSysTemp:Temp\\member.xml";

class CampusUserInfoDoc : public ::testing::Test {
 protected:
  void SetUp() override {
    kw::ResetPlatform();
    kw::Clock::SetUtcSeconds(kNow);
    ASSERT_TRUE(Util::Data::CreateKwData(record.put()));
  }
  void TearDown() override { kw::ResetPlatform(); }

  // Writes the document to the fixed path and reads it for kMember. The callback stores "address
  // name" for each picture the reader wants fetched; these entries add up over several reads in
  // one test.
  bool Read(const std::string& xml) {
    kw::WriteFileBytes(kPath, xml);
    CampusUserRequest request;
    request.dwUin = kMember;
    request.dwGroupID = 700001;
    request.dwGroupCode = 123456;
    return ReadCampusUserInfoFile(kPath, request, record.get(),
                                  [this](const CKwStringW& url, const CKwStringW& name) {
                                    prefetched.push_back(Util::Convert::WSToUtf8(url.View()) + " " +
                                                         Util::Convert::WSToUtf8(name.View()));
                                  });
  }
  std::string Dump() { return kw::DumpKwData(record.get()); }
  // The time stamps of a list in list order. A missing list gives an empty vector just as an empty
  // list does, so this helper cannot tell the two apart.
  std::vector<DWORD> Seqs(const char16_t* list) {
    std::vector<DWORD> out;
    ComPtr<IKwArray> items;
    if (FAILED(record->GetArray(list, items.put())) || !items) return out;
    long n = 0;
    items->GetCount(&n);
    for (long i = 0; i < n; ++i) {
      ComPtr<IKwData> item;
      items->GetData(i, item.put());
      DWORD seq = 0;
      item->GetDWord(u"dwTimeSeq", &seq);
      out.push_back(seq);
    }
    return out;
  }
  // Gives null when the list is missing. The tests use the result without checking it, so they may
  // only ask for items their document contains.
  ComPtr<IKwData> Item(const char16_t* list, long index) {
    ComPtr<IKwArray> items;
    ComPtr<IKwData> item;
    if (SUCCEEDED(record->GetArray(list, items.put())) && items) items->GetData(index, item.put());
    return item;
  }

  ComPtr<IKwData> record;
  std::vector<std::string> prefetched;
};

TEST_F(CampusUserInfoDoc, OnlyItemsTakesDefaultSpanAndReadingTime) {
  ASSERT_TRUE(Read(R"(<r><cdata type="3" timeseq="1"><content>A</content></cdata></r>)"));
  // 86400 seconds is one day, the default span, and the update time is the fixture's clock. Both
  // lists are written even when one has no items.
  EXPECT_EQ(Dump(),
            "{@dwMaxValidTime:86400, dwUserInfoLastUpdateTime:1700000000, KwArrayPhotoInfo:[], "
            "KwArrayTitleInfo:[{nType:3, dwTimeSeq:1, strContent:\"A\", strTips:\"\", strUrl:\"\"}]}");
}

TEST_F(CampusUserInfoDoc, ResponseAndMemberChecks) {
  // Element names and the result value match in any letter case, but the attribute name "result"
  // does not, and a trailing blank in the value is fatal. A document without a response element
  // passes; one with it needs "ok". A member number, if present, must be 10001. An item needs both
  // type and timeseq, and one bad item rejects the whole document, even after a good one.
  struct Case {
    const char* xml;
    bool ok;
  } cases[] = {
      {R"(<r><response result="ok"/></r>)", true},
      {R"(<r><response result="Ok"/></r>)", true},
      {R"(<r><RESPONSE result="OK"/></r>)", true},
      {R"(<r><response result="OK "/></r>)", false},
      {R"(<r><response/></r>)", false},
      {R"(<r><response Result="ok"/></r>)", false},
      {R"(<r><mx>10001</mx></r>)", true},
      {R"(<r><mx>10002</mx></r>)", false},
      {R"(<r><cdata type="3"/></r>)", false},
      {R"(<r><cdata timeseq="3"/></r>)", false},
      {R"(<r><cdata type="3" timeseq="1"/><cdata type="3"/></r>)", false},
      {"not xml", false},
      {"<r><a></r>", false},
  };
  for (const Case& c : cases) {
    record->Clear();
    // A value from before the read: a failed read must leave exactly this and nothing half
    // written.
    record->SetStr(u"keep", u"old");
    EXPECT_EQ(Read(c.xml), c.ok) << c.xml;
    if (!c.ok) { EXPECT_EQ(Dump(), "{keep:\"old\"}") << c.xml; }
  }
}

TEST_F(CampusUserInfoDoc, TooDeepDocumentFails) {
  std::string xml;
  // The tags are balanced, so the nesting of 300 levels is the only reason left to refuse the
  // document.
  for (int i = 0; i < 300; ++i) xml += "<a>";
  for (int i = 0; i < 300; ++i) xml += "</a>";
  EXPECT_FALSE(Read(xml));
  EXPECT_EQ(Dump(), "{}");
}

TEST_F(CampusUserInfoDoc, ItemsNewestFirstWithDocumentOrderAmongEquals) {
  ASSERT_TRUE(Read(R"(<r><cdata type="3" timeseq="5"><content>first</content></cdata>
      <CDATA type="3" timeseq="9"/><cdata type="3" timeseq="5"><content>second</content></cdata>
      <cdata type="3" timeseq="7"/><cdata type="6" timeseq="2"/><cdata type="6" timeseq="4"/></r>)"));
  // Document order 5, 9, 5, 7 becomes 9, 7, 5, 5. Index 2 is the earlier of the two items stamped
  // 5, hence "first" below.
  EXPECT_EQ(Seqs(u"KwArrayTitleInfo"), (std::vector<DWORD>{9, 7, 5, 5}));
  EXPECT_EQ(kw::DumpKwData(Item(u"KwArrayTitleInfo", 2).get()),
            "{nType:3, dwTimeSeq:5, strContent:\"first\", strTips:\"\", strUrl:\"\"}");
  EXPECT_EQ(Seqs(u"KwArrayPhotoInfo"), (std::vector<DWORD>{4, 2}));
}

// Documents sorted either way, with runs of one stamp: newest first, equal stamps in document order.
TEST_F(CampusUserInfoDoc, SortedDocumentsOfEitherOrderKeepDocumentOrderAmongEquals) {
  const auto doc = [](std::vector<std::pair<int, const char*>> items) {
    std::string xml = "<r>";
    for (const auto& [seq, text] : items)
      xml += "<cdata type=\"3\" timeseq=\"" + std::to_string(seq) + "\"><content>" + text + "</content></cdata>";
    return xml + "</r>";
  };
  // Joins the item texts in list order, with a blank after each, so the expected strings end in a
  // blank too.
  const auto contents = [this] {
    std::string out;
    for (long i = 0; i < static_cast<long>(Seqs(u"KwArrayTitleInfo").size()); ++i) {
      CKwBSTR text;
      Item(u"KwArrayTitleInfo", i)->GetStr(u"strContent", text.put());
      out += Util::Convert::WSToUtf8(text.View()) + " ";
    }
    return out;
  };
  // The first case is ascending, and simply reversing it would give f e d c b a; the runs stamped
  // 5 and 3 must come out as d e f and b c. The second is already newest first and must stay as it
  // is.
  struct Case {
    std::string xml;
    const char* order;
  } cases[] = {
      {doc({{1, "a"}, {3, "b"}, {3, "c"}, {5, "d"}, {5, "e"}, {5, "f"}}), "d e f b c a "},
      {doc({{5, "a"}, {5, "b"}, {3, "c"}, {1, "d"}, {1, "e"}}), "a b c d e "},
      {doc({{2, "a"}, {2, "b"}, {2, "c"}}), "a b c "},
      {doc({{2, "a"}, {7, "b"}, {2, "c"}, {1, "d"}, {7, "e"}}), "b e a c d "},
  };
  for (const Case& c : cases) {
    record->Clear();
    ASSERT_TRUE(Read(c.xml)) << c.xml;
    EXPECT_EQ(contents(), c.order) << c.xml;
  }
}

// Type and time stamp are decoded once more, as every text of the document is.
TEST_F(CampusUserInfoDoc, TypeAndStampAreDecodedOnceMore) {
  // The XML parser turns "&amp;#49;1" into "&#49;1", and the second decoding makes that "11". In
  // the same way the stamps become 7 and 3, which puts the type 11 item first.
  ASSERT_TRUE(Read(R"(<r><cdata type="&amp;#49;1" timeseq="&amp;#55;"/><cdata type="3" timeseq="&amp;#x33;"/></r>)"));
  EXPECT_EQ(kw::DumpKwData(Item(u"KwArrayTitleInfo", 0).get()),
            "{nType:11, dwTimeSeq:7, strContent:\"\", strTips:\"\", strUrl:\"\", strPhotoInfo:\"\", "
            "strPhotoInfoTips:\"\", strPhotoInfoUrl:\"\"}");
  EXPECT_EQ(Seqs(u"KwArrayTitleInfo"), (std::vector<DWORD>{7, 3}));
}

TEST_F(CampusUserInfoDoc, PictureFieldsOnlyForTypeEleven) {
  // The stamps 2, 1 and 0 fix the list order as written. Types 3 and 12 also carry a photoinfo
  // element, which must be dropped; a stamp of 0 is a valid item stamp.
  ASSERT_TRUE(Read(R"(<r><cdata type="11" timeseq="2"><Content>C</Content><tips>T</tips><url>U</url>
      <photoinfo>P</photoinfo><photoinfotips>PT</photoinfotips><photoinfourl>PU</photoinfourl></cdata>
      <cdata type="3" timeseq="1"><photoinfo>P</photoinfo></cdata>
      <cdata type="12" timeseq="0"><photoinfo>P</photoinfo></cdata></r>)"));
  EXPECT_EQ(kw::DumpKwData(Item(u"KwArrayTitleInfo", 0).get()),
            "{nType:11, dwTimeSeq:2, strContent:\"C\", strTips:\"T\", strUrl:\"U\", strPhotoInfo:\"P\", "
            "strPhotoInfoTips:\"PT\", strPhotoInfoUrl:\"PU\"}");
  EXPECT_EQ(kw::DumpKwData(Item(u"KwArrayTitleInfo", 1).get()),
            "{nType:3, dwTimeSeq:1, strContent:\"\", strTips:\"\", strUrl:\"\"}");
  EXPECT_EQ(kw::DumpKwData(Item(u"KwArrayTitleInfo", 2).get()),
            "{nType:12, dwTimeSeq:0, strContent:\"\", strTips:\"\", strUrl:\"\"}");
}

// The validity span and the time stamp: the last element of each name counts, and a value of 0
// (or none) gives one day and the time of reading.
TEST_F(CampusUserInfoDoc, SpanAndStampTakeTheLastElementAndDefaultForZero) {
  // The default depends on the last element alone: 600 followed by an empty max-age gives 86400,
  // not a fallback to 600.
  struct Case {
    const char* elements;
    const char* fields;
  } cases[] = {
      {"<max-age>600</max-age><max-age>30</max-age><lasttime>5</lasttime><lasttime>77</lasttime>",
       "@dwMaxValidTime:30, dwUserInfoLastUpdateTime:77"},
      {"<max-age>0</max-age><lasttime>0</lasttime>", "@dwMaxValidTime:86400, dwUserInfoLastUpdateTime:1700000000"},
      {"<max-age>600</max-age><max-age/><lasttime>5</lasttime><lasttime></lasttime>",
       "@dwMaxValidTime:86400, dwUserInfoLastUpdateTime:1700000000"},
      {"<MAX-AGE>1</MAX-AGE><LastTime>2</LastTime>", "@dwMaxValidTime:1, dwUserInfoLastUpdateTime:2"},
  };
  for (const Case& c : cases) {
    record->Clear();
    ASSERT_TRUE(Read(std::string("<r>") + c.elements + "</r>")) << c.elements;
    EXPECT_EQ(Dump(), std::string("{") + c.fields + ", KwArrayPhotoInfo:[], KwArrayTitleInfo:[]}") << c.elements;
  }
}

TEST_F(CampusUserInfoDoc, PhotoItemFieldsSaveNameAndEntities) {
  // The album name is decoded twice as well: "&amp;amp;" becomes "&amp;", then "&". The unknown
  // element "other" leaves no field behind.
  ASSERT_TRUE(Read(R"(<r><lasttime>5</lasttime><lasttime>77</lasttime><max-age>600</max-age>
      <cdata type="6" timeseq="1"><albumid>a1</albumid><albumname>Trip &amp;amp; sea</albumname>
      <photoid>p1</photoid><photoname>x</photoname><sloc>s</sloc><size>12</size>
      <url>http://a/b.jpg</url><tips>&#x41;</tips><clickurl>c</clickurl><other>o</other></cdata></r>)"));
  const CKwStringW name = CampusPhotoSaveName(CKwStringW(u"http://a/b.jpg"));
  const std::string saveName = Util::Convert::WSToUtf8(name.View());
  // An MD5 digest written in hex has 32 digits.
  EXPECT_EQ(saveName.size(), 32u);
  EXPECT_EQ(Dump(), "{@dwMaxValidTime:600, dwUserInfoLastUpdateTime:77, KwArrayPhotoInfo:[{nType:6, dwTimeSeq:1, "
                    "strAlbumid:\"a1\", strAlbumname:\"Trip & sea\", strPhotoid:\"p1\", strPhotoname:\"x\", "
                    "strSloc:\"s\", strSize:\"12\", strUrl:\"http://a/b.jpg\", strTips:\"A\", strClickurl:\"c\", "
                    "strPhotoSaveName:\"" + saveName + "\"}], KwArrayTitleInfo:[]}");
  // The picture address is requested once, under the same name the record stores as
  // strPhotoSaveName; clickurl is not requested.
  EXPECT_EQ(prefetched, (std::vector<std::string>{"http://a/b.jpg " + saveName}));
}

TEST_F(CampusUserInfoDoc, SaveNameIsMd5OfUtf16Address) {
  // MD5 of "a" in UTF-16LE (61 00).
  EXPECT_EQ(CampusPhotoSaveName(CKwStringW(u"a")), u"4144E195F46DE78A3623DA7364D04F11");
}

TEST_F(CampusUserInfoDoc, LaterDocumentReplacesLists) {
  ASSERT_TRUE(Read(R"(<r><cdata type="6" timeseq="1"><url>http://a/1</url></cdata></r>)"));
  // The second document has no type 6 item, yet the photo list of the first must go: a read
  // replaces both lists rather than adding to them.
  ASSERT_TRUE(Read(R"(<r><cdata type="3" timeseq="1"/></r>)"));
  EXPECT_TRUE(Seqs(u"KwArrayPhotoInfo").empty());
  EXPECT_EQ(Seqs(u"KwArrayTitleInfo"), (std::vector<DWORD>{1}));
}

}  // namespace
