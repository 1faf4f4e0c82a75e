// Host path keys: prefixes that the platform's file functions resolve to its folders. A keyed path
// is the key followed by a "\"-separated remainder, for example PathKeyGlobalSysTemp() + "gm\a.png".
// Each helper returns a new string. Readers and writers of one file use the same helper, so the two
// always agree on its folder.
#pragma once

#include "kw/plinth/KwString.h"

CKwStringW PathKeyGlobalSysTemp();    // "GlobalSysTemp:"
CKwStringW PathKeyGlobalSysMisc();    // "GlobalSysMisc:"
CKwStringW PathKeyUserDataImage();    // "UserDataImage:"
CKwStringW PathKeyUserDataMisc();     // "UserDataMisc:"
CKwStringW PathKeyUserDataRoot();     // "UserDataRoot:"
CKwStringW PathKeyUserSysMisc();      // "UserSysMisc:"
CKwStringW PathKeySysres();           // "sysres:"
CKwStringW PathKeySysresMisc();       // "sysres:Misc\"
CKwStringW PathKeySysDuml();          // "sysduml:"
CKwStringW PathKeyPlatformLocale();   // "platformlocale:"
CKwStringW PathKeyPlatformDuml();     // "platformduml:" (markup files)
CKwStringW PathKeyPlatformRes();      // "platformres:" (resource files)
CKwStringW PathKeyPlatformResMisc();  // "platformres:Misc\"
// "OSRoot:": followed by a plain absolute path (FS::ConvertToPureFile of a keyed path).
CKwStringW PathKeyOSRoot();
// A plain absolute path as a keyed one: "OSRoot:" + PLAIN.
CKwStringW OsRootPath(const CKwStringW& plain);
// What the long-name lookup gives on this system: the plain path itself while the file is there
// (no short names here), empty when it is not.
CKwStringW LongPathOf(const CKwStringW& plain);
// The folder of a plain path with its last separator ("/" here, "\\" as written by others); empty
// when it has none.
CKwStringW FolderOfPlainPath(const CKwStringW& plain);
