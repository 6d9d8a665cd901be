#include "serverclockcheck.h"

#include "datetimes.h"

#include <QTimeZone>

#include <cstdlib>

namespace ServerClockCheck {

namespace {

// A zone difference shows as whole hours give or take the time the query took and the drift
// of two clocks that are otherwise right.
constexpr qint64 kWholeHourSlackSeconds = 5 * 60;

QString durationText(qint64 minutes)
{
    const qint64 hours = minutes / 60;
    const qint64 rest = minutes % 60;
    if (hours == 0)
        return QStringLiteral("%1分").arg(rest);
    if (rest == 0)
        return QStringLiteral("%1時間").arg(hours);
    return QStringLiteral("%1時間%2分").arg(hours).arg(rest);
}

} // namespace

QString warning(const QDateTime &server, const QDateTime &pc, const QString &zoneId)
{
    if (!server.isValid() || !pc.isValid())
        return {};
    // Both are wall-clock values; their difference is the one the punches would carry.
    const qint64 seconds = pc.secsTo(server);
    const qint64 apart = std::llabs(seconds);
    if (apart < ToleranceSeconds)
        return {};
    const qint64 hours = (apart + 1800) / 3600;
    const bool wholeHours = hours > 0 && std::llabs(apart - hours * 3600) <= kWholeHourSlackSeconds;
    const QString difference = wholeHours ? durationText(hours * 60) : durationText((apart + 30) / 60);

    QString text = QStringLiteral("データベースサーバの時計が、このパソコンより%1%2います。\r\n")
                       .arg(difference, seconds < 0 ? QStringLiteral("遅れて") : QStringLiteral("進んで"));
    text += QStringLiteral("　サーバ　　　：%1\r\n　このパソコン：%2\r\n")
                .arg(DateTimes::dateTimeText(server), DateTimes::dateTimeText(pc));
    text += QStringLiteral("サーバの時刻で打刻すると、打刻の時刻がずれて記録されます。\r\n\r\n");
    // Sentences keep their line unbroken: a message box lays them out in its width, the punch
    // dialogs wrap them in theirs.
    if (wholeHours) {
        text +=
            QStringLiteral("サーバのタイムゾーンがこのパソコンと違うためと思われます。"
                           "サーバで「timedatectl set-timezone %1」を実行してから、"
                           "Firebird のサービスを再起動してください（systemctl restart firebird3.0）。\r\n")
                .arg(zoneId);
    } else {
        text += QStringLiteral("サーバかこのパソコンの時計が合っていないと思われます。"
                               "両方の時計を正しい時刻に合わせてください。\r\n");
    }
    text += QStringLiteral("※サーバと各パソコンは同じタイムゾーンで使用してください。");
    return text;
}

QString pcZoneId()
{
    const QString id = QString::fromUtf8(QTimeZone::systemTimeZoneId());
    // Only a region's name ("Asia/Tokyo") means something to timedatectl.
    if (id.contains(QLatin1Char('/')))
        return id;
    return QStringLiteral("Asia/Tokyo");
}

} // namespace ServerClockCheck
