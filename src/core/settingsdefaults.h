#pragma once

#include <QString>
#include <QStringList>

// Defaults of the settings store, applied whenever a value is missing or unreadable.
namespace SettingsDefaults {

// Colours are 0x00BBGGRR values (red in the low byte).
inline constexpr int TitleFromColor = 12615808;
inline constexpr int TitleColor = 8404992;
inline constexpr int TitleFontColor = 15658734;
inline constexpr int ReadOnlyColor = 16638945;
inline constexpr int GridColor = 16638945;
inline constexpr int EnterColor = 11927032;
inline constexpr int SelectGridBorderColor = 15247206;
inline constexpr int SelectGridColor = 16771281;
inline constexpr int BackUpCountMax = 20;
// An NTP answer this many minutes away from both other clocks is not used.
inline constexpr int NTPTolerance = 10;
inline constexpr int BackUpCount = 1;
// The text exports guard formula-like fields unless the user turned it off.
inline constexpr bool CSVFormulaGuard = true;

inline const QString SV_IP1 = QStringLiteral("127");
inline const QString SV_IP2 = QStringLiteral("0");
inline const QString SV_IP3 = QStringLiteral("0");
inline const QString SV_IP4 = QStringLiteral("1");
inline const QString SV_NAME = QStringLiteral("localhost");
inline const QString SV_CONNECT = QStringLiteral("IP");
inline const QString SV_PROTOCOL = QStringLiteral("TCP");
inline const QString AutoBackUpDisplay = QStringLiteral("最小化");

// Folder holding the program's per-user data (databases, Firebird root).
QString appDataFolder();
// The user's documents folder, without a trailing separator.
QString documentsFolder();
// The program's folder inside the documents folder ("…/クロックログ").
QString documentsProgramFolder();

QString dbPath();
QString zipPath();
QString backupPath();
QString gridPath();
QString ntpServer();
QStringList ntpServers();

// Whether the server is 64-bit, derived from the database path.
QString osBitFor(const QString &dbPath);

// Custom colours ColorA … ColorP of the colour chooser, six hex digits blue-green-red.
QStringList customColours();
QString customColourKey(int index); // "ColorA" … "ColorP"

} // namespace SettingsDefaults
