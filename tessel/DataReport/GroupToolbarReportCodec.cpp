#include "DataReport/GroupToolbarReportCodec.h"

#include "kw/com/ComPtr.h"

void CGroupToolbarReportCodec::Encode() {
  IKwData* record = GetCodeData();
  if (!record) return;
  kw::ComPtr<IKwArray> groups;
  if (FAILED(record->GetArray(u"arrGroups", groups.put())) || !groups) return;

  CKwCommPack& pack = GetCommPack();
  long groupCount = 0;
  groups->GetCount(&groupCount);
  // A count is written in its field's width; entries past what the field can count are left out,
  // so that the count always matches the entries that follow it.
  if (groupCount > 0xFFFF) groupCount = 0xFFFF;
  pack.AddWord(static_cast<WORD>(groupCount), 1);
  for (long i = 0; i < groupCount; ++i) {
    kw::ComPtr<IKwData> group;
    if (FAILED(groups->GetData(i, group.put())) || !group) continue;
    DWORD code = 0;
    group->GetDWord(u"dwGroupCode", &code);
    pack.AddDWord(code, 1);

    kw::ComPtr<IKwArray> buttons;
    if (FAILED(group->GetArray(u"arrButtons", buttons.put())) || !buttons) continue;
    long buttonCount = 0;
    buttons->GetCount(&buttonCount);
    if (buttonCount > 0xFF) buttonCount = 0xFF;
    pack.AddByte(static_cast<BYTE>(buttonCount));
    for (long j = 0; j < buttonCount; ++j) {
      kw::ComPtr<IKwData> button;
      if (FAILED(buttons->GetData(j, button.put())) || !button) continue;
      BYTE type = 0;
      DWORD count = 0;
      button->GetByte(u"cButtonType", &type);
      button->GetDWord(u"dwCount", &count);
      pack.AddByte(type);
      pack.AddDWord(count, 1);
    }
  }
}
