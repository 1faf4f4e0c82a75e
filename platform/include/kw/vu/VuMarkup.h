// The UI framework's markup ("Duml"): element trees described in XML files under a path key.
//
// A markup path names a file and an element in it, "platformduml:ChatFrame\GroupChatFrame.xml|imgGroupLevel":
// everything before the last "|" is the file (a keyed path, "\" or "/" separated, resolved like
// every file of the platform: read-only keys "platformduml:" -> resources/duml and "sysduml:" ->
// resources/sysduml), the rest is the name of the element to build.
//
// The file (UTF-8; parsed with pugixml, no DTD or entity is ever loaded):
//
//   <duml>
//     <Image name="imgGroupLevel" size="16,16" tip="Level"/>
//     <Panel name="Quickbar_Group" anchor="LEFT,BOTTOM">
//       <Button name="btnOK" text="OK" icon="platformres:ok.png"/>
//       <Element kind="{9B6C475B-96A1-4C9C-9294-F8B1F3E5609F}" name="ext"/>
//     </Panel>
//   </duml>
//
// - The root is <duml>. Each element below it describes one element; the element built for a name is
//   the first element of that name in document order (at any depth), with everything inside it.
// - The kind is the "kind" attribute when there is one (a kind name or a GUID text), else the tag:
//   any kind kw::vu::FindElementKind knows (Element, Panel, Label, Image, Button, DropDownButton,
//   ToolBar, ..., the chat-frame stand-in's PanelCtrl, MsgCtrl, ...); a GUID that is no kind is made
//   with Util::Vu::CreateObject, which asks the platform's registry (a module's element class).
// - Attributes, each set through the element's own interfaces as a module would set it:
//     name                          the element's name
//     text                          a button's or menu item's text; other kinds keep it as a property
//     tip, anchor, reportId, style  texts
//     icon                          buttons, drop-down buttons and menu items
//     image                         image elements (the picture path)
//     state                         buttons, drop-down buttons and tab buttons (decimal)
//     page                          tab buttons: the name of their page
//     size="W,H", pos="X,Y"        decimal numbers (pos: the place in the parent)
//     margins="L,T,R,B"             decimal numbers
//     hidden, enabled, focusable, autoWidth, autoHeight, floating   1/0 or true/false
//     layoutMode                    decimal
//   Anything else, text between elements, a bad value, more than 32 levels or 4096 elements is an
//   error: the file is the framework's own, and a wrong file should fail loudly.
//
// The markup argument and the flags of the two calls are recorded (MarkupCalls) and not otherwise
// used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kw/com/Bstr.h"
#include "kw/com/Types.h"
#include "kw/vu/VuElement.h"

namespace kw::vu {

// Results of the markup calls besides E_POINTER, E_INVALIDARG (no path, no "|", no element name,
// no target) and the results of element creation (CLASS_E_CLASSNOTAVAILABLE for an unknown kind,
// a failure set with SetCreateFailure, ...).
inline constexpr HRESULT VU_E_MARKUP_FILE_NOT_FOUND = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);  // 0x80070002
inline constexpr HRESULT VU_E_MARKUP_INVALID = HRESULT_FROM_WIN32(13);                            // 0x8007000D
inline constexpr HRESULT VU_E_MARKUP_NO_ELEMENT = HRESULT_FROM_WIN32(1168);                       // 0x80070490

// One call of the markup functions, in call order (emptied by kw::ResetPlatform()).
struct MarkupCall {
  bool init = false;  // RawInitVuElementByDuml
  std::u16string path;
  std::u16string argument;
  int flags = 0;
  HRESULT result = S_OK;
};
std::vector<MarkupCall> MarkupCalls();

// Why the last markup call failed when a bound or the document's form refused it ("more than 32
// levels of elements", "unknown attribute colour", ...); empty otherwise.
const std::string& LastMarkupRefusal();

// The same building from markup text instead of a file (tests and the fuzz target): the element
// named element of xml, as a new element under parent (null: a root) or into target.
HRESULT CreateFromMarkupText(std::string_view xml, std::u16string_view element, IVuElement* parent, IVuElement** out);
HRESULT InitFromMarkupText(std::string_view xml, std::u16string_view element, IVuElement* target, IVuElement* parent);

}  // namespace kw::vu

namespace Util::Vu {

// Builds the element of the markup path as a new element, created under parent (null: a root), and
// hands it out with one reference (*out null on failure). Nothing built is left behind on failure.
HRESULT RawCreateVuElementByDuml(LPCWSTR path, IVuElement** out, IVuElement* parent, BSTR argument, int flags);

// Builds the markup path's element into an element that exists already (a module's element class):
// the element must answer the markup's kind (else E_NOINTERFACE); it gets the markup's attributes,
// is created under parent (null: as a root) and gets the markup's children. On failure the children
// this call made are closed again.
HRESULT RawInitVuElementByDuml(LPCWSTR path, IVuElement* element, IVuElement* parent, BSTR argument, int flags);

}  // namespace Util::Vu
