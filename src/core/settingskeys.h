#pragma once

#include <QString>

// Names of the settings store's groups and values. The names are those of the original
// registry tree so that a store copied from another installation keeps working.
namespace SettingsKeys {

// These two names select the store that QSettings opens. SettingsDefaults::appDataFolder() spells
// the same names out for itself and does not follow a change here.
inline const QString Organization = QStringLiteral("QUILLMARK");
inline const QString Application = QStringLiteral("CLOCKLOG");

// Groups
inline const QString Path = QStringLiteral("Path");
inline const QString Kankyo = QStringLiteral("Kankyo");
inline const QString PColor = QStringLiteral("PColor");
inline const QString Fmain = QStringLiteral("Fmain");
inline const QString FCalendar = QStringLiteral("F_calendar");
inline const QString FClocklog = QStringLiteral("F_clocklog");
inline const QString FKyuyo = QStringLiteral("F_kyuyo");

// Path
inline const QString DBPath = QStringLiteral("DBPath");
inline const QString ZIPPath = QStringLiteral("ZIPPath");
inline const QString BACKUPPath = QStringLiteral("BACKUPPath");
inline const QString GRIDPass = QStringLiteral("GRIDPass");
inline const QString SV_IP1 = QStringLiteral("SV_IP1");
inline const QString SV_IP2 = QStringLiteral("SV_IP2");
inline const QString SV_IP3 = QStringLiteral("SV_IP3");
inline const QString SV_IP4 = QStringLiteral("SV_IP4");
inline const QString SV_NAME = QStringLiteral("SV_NAME");
inline const QString SV_CONNECT = QStringLiteral("SV_CONNECT");
inline const QString SV_PROTOCOL = QStringLiteral("SV_PROTOCOL");
inline const QString NTPServer = QStringLiteral("NTPServer");
inline const QString NTPServerFlg = QStringLiteral("NTPServerFlg");
inline const QString NTPTolerance = QStringLiteral("NTPTolerance");
inline const QString OS_BIT = QStringLiteral("OS_BIT");
inline const QString GBAKPath = QStringLiteral("GBAKPath");
// "True" lets remote connections go without wire encryption, for a server older than
// Firebird 3 or one set to WireCrypt = Disabled; missing or anything else requires it.
inline const QString SV_ALLOW_PLAIN = QStringLiteral("SV_ALLOW_PLAIN");

// Kankyo
inline const QString Server = QStringLiteral("Server");
inline const QString FirstTime = QStringLiteral("FirstTime");
inline const QString GridSave = QStringLiteral("GridSave");
inline const QString ShowHint = QStringLiteral("ShowHint");
inline const QString AutoBackUp = QStringLiteral("AutoBackUp");
inline const QString AutoRefresh = QStringLiteral("AutoRefresh");
inline const QString AutoBackUpDisplay = QStringLiteral("AutoBackUpDisplay");
// The colour values are integers in 0x00BBGGRR order: 8404992 is 0x804000, which is blue 128,
// green 64, red 0.
inline const QString TitleFromColor = QStringLiteral("TitleFromColor");
inline const QString TitleColor = QStringLiteral("TitleColor");
inline const QString TitleFontColor = QStringLiteral("TitleFontColor");
inline const QString ReadOnlyColor = QStringLiteral("ReadOnlyColor");
inline const QString GridColor = QStringLiteral("GridColor");
inline const QString EnterColor = QStringLiteral("EnterColor");
inline const QString SelectGridBorderColor = QStringLiteral("SelectGridBorderColor");
inline const QString SelectGridColor = QStringLiteral("SelectGridColor");
inline const QString BackUpCountMax = QStringLiteral("BackUpCountMax");
inline const QString BackUpCount = QStringLiteral("BackUpCount");

// Fmain, F_calendar
inline const QString Top = QStringLiteral("Top");
// The window groups share these names; only the group part of the key keeps their values apart.
inline const QString Left = QStringLiteral("Left");
inline const QString Width = QStringLiteral("Width");
inline const QString Height = QStringLiteral("Height");
inline const QString State = QStringLiteral("State");

// F_clocklog
inline const QString CSVPath = QStringLiteral("CSVPath");
inline const QString ClockLog_XlsPath = QStringLiteral("ClockLog_XlsPath");
// "True" (also when missing) or "False": a leading ' before fields that spreadsheets would
// run as formulas, in the card text export and the grid text export.
inline const QString CSVFormulaGuard = QStringLiteral("CSVFormulaGuard");

// F_kyuyo: the payroll data's named layouts (PayrollLayouts), the one chosen last, the folder
// of the last file written.
inline const QString KyuyoLayouts = QStringLiteral("Layouts");
inline const QString KyuyoLayout = QStringLiteral("Layout");
inline const QString KyuyoPath = QStringLiteral("KyuyoPath");

// Flags are stored as these exact texts. SettingsCopies::isSet() compares case-sensitively, so
// "true" or "1" counts as not set.
inline const QString True = QStringLiteral("True");
inline const QString False = QStringLiteral("False");

} // namespace SettingsKeys
