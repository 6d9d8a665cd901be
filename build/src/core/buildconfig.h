/*
 * Defines the values as string literals, so that users can wrap them in QStringLiteral, as the
 * data folder search does.
 */
#pragma once

// Values fixed when the program is built.
#define CLOCKLOG_VERSION "1.2.0"
#define CLOCKLOG_HOMEPAGE "https://clocklog.example.jp/"
#define CLOCKLOG_NTP_SERVER_1 "ntp.nict.jp"
#define CLOCKLOG_NTP_SERVER_2 "time.google.com"
#define CLOCKLOG_SOURCE_DATA_DIR "/work/main"
#define CLOCKLOG_BINARY_DATA_DIR "/work/main/build"
#define CLOCKLOG_INSTALL_DATA_DIR "/usr/local/share/clocklog"
