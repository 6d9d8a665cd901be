#pragma once

#include <QString>

// The main window's in-memory copies of the settings. Every part of the program reads these
// at the moment of use; only the environment settings dialog changes them.
struct SettingsCopies
{
    // Path
    QString BACKUPPath;
    QString GRIDPass;
    QString SV_IP1;
    QString SV_IP2;
    QString SV_IP3;
    QString SV_IP4;
    QString SV_NAME;
    QString SV_CONNECT;
    QString SV_PROTOCOL;
    QString SV_ALLOW_PLAIN; // "True": a server without wire encryption is accepted
    QString NTPServer;
    QString NTPServerFlg;
    // Minutes an NTP answer may be away from both the database server's and the PC's clock
    // before it is not trusted.
    int NTPTolerance = 0;
    QString OS_BIT;

    // Kankyo
    QString Server;
    QString GridSave;
    QString ShowHint;
    QString AutoBackUp;
    QString AutoRefresh;
    QString AutoBackUpDisplay;
    int TitleFromColor = 0;
    int TitleColor = 0;
    int TitleFontColor = 0;
    int ReadOnlyColor = 0;
    int GridColor = 0;
    int EnterColor = 0;
    int SelectGridBorderColor = 0;
    int SelectGridColor = 0;
    int BackUpCountMax = 0;

    // A flag counts as set only when it is exactly "True".
    static bool isSet(const QString &flag) { return flag == QStringLiteral("True"); }
    static QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }
};
