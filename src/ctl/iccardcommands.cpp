/*
 * Registers, lists and removes employees' IC cards and runs a punch terminal, each ending in a
 * ClockLogCtl exit code. Registration and the terminal wait at a reader: they connect a
 * PcscCardWatcher's signals to lambdas, start it and spin a local event loop until something quits
 * it. The list and the removal go straight to EmployeeCards. Results go to the out stream as
 * tab-separated lines and messages to the console, so a script can read one without the other. The
 * database work uses the attachment that ConsoleServices::open connects, so that call comes first.
 */
#include "iccardcommands.h"

#include "cardterminal.h"
#include "clocklogctl.h"
#include "consoleinteraction.h"
#include "consoleservices.h"
#include "datamodules.h"
#include "datetimes.h"
#include "employeecards.h"
#include "iccardid.h"
#include "interruptsignals.h"
#include "pcsccardwatcher.h"
#include "recordset.h"

#include <QEventLoop>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace IcCardCommands {

namespace {

// How long registerCard waits for a touch when no --timeout is given; the terminal has no such
// limit.
constexpr int kDefaultTimeoutSeconds = 30;

// Reports an unknown code itself, so a caller that gets nothing back only has to return NotFound.
std::optional<int> employeeId(ConsoleServices &services, const QString &code)
{
    const std::optional<int> id = services.data().DM_db_lookup.syainIdByCode(code);
    if (!id)
        services.console().error(nullptr,
                                 QStringLiteral("社員コード「%1」の社員が見つかりません。").arg(code));
    return id;
}

// The reader's state on standard error whenever it changes, so that whoever waits at the
// reader knows why nothing happens.
void tellStates(ConsoleServices &services, PcscCardWatcher &watcher)
{
    // The watcher is also the context object, so the lambda runs in the thread the watcher lives
    // in and the connection ends with it. The services are captured by reference and must outlive
    // the watcher.
    QObject::connect(&watcher, &PcscCardWatcher::stateChanged, &watcher,
                     [&services](PcscCardWatcher::ReaderState state, const QString &) {
                         // Only the two states in which no touch can arrive are told; a change to
                         // another state prints nothing.
                         if (state == PcscCardWatcher::ReaderState::ServiceMissing ||
                             state == PcscCardWatcher::ReaderState::NoReader)
                             services.console().warning(nullptr, PcscCardWatcher::stateText(state));
                     });
}

// Seconds are cut off, not rounded: 08:59:47 prints as 08:59. An invalid time gives an empty
// column.
QString dateTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

} // namespace

// The checks run from cheap to costly: the employee, the timeout, the password and only then the
// wait at the reader, so a mistyped option is refused before anyone has to touch a card.
int registerCard(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out)
{
    const QString code = values.value(QStringLiteral("code"));
    const std::optional<int> id = employeeId(services, code);
    if (!id)
        return ClockLogCtl::NotFound;
    int seconds = kDefaultTimeoutSeconds;
    if (values.contains(QStringLiteral("timeout"))) {
        bool ok = false;
        seconds = values.value(QStringLiteral("timeout")).toInt(&ok);
        // Text such as "30s" fails the conversion, and 0 would end the wait as soon as the loop
        // starts.
        if (!ok || seconds <= 0) {
            services.console().error(nullptr,
                                     QStringLiteral("--timeout は秒数です / --timeout takes seconds"));
            return ClockLogCtl::UsageError;
        }
    }
    if (!services.PASSWORD_CHK())
        return ClockLogCtl::Refused;

    PcscCardWatcher watcher(values.value(QStringLiteral("reader")));
    tellStates(services, watcher);
    QEventLoop loop;
    // Still empty after the loop when the timer ended it; that is how a timeout is told from a
    // touch.
    std::optional<QString> touched;
    QObject::connect(&watcher, &PcscCardWatcher::cardTouched, &loop, [&](const QString &card) {
        touched = card;
        loop.quit();
    });
    // Counts in milliseconds, so the default 30 becomes 30000. With the loop as its context, a
    // timer still pending after a touch dies with the loop.
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    services.console().print(QStringLiteral("カードをタッチしてください"));
    // Started after the handlers are connected, so that an early touch finds someone listening.
    watcher.start();
    loop.exec();
    watcher.stop();
    if (!touched) {
        services.console().error(nullptr, QStringLiteral("カードがタッチされませんでした。"));
        return ClockLogCtl::Refused;
    }

    EmployeeCards cards(services.data().DM_db_m.SQLC_DB);
    // The registration time comes from the same source as a punch, which may also print a clock
    // warning.
    const EmployeeCards::RegisterResult result = cards.registerCard(*touched, *id, services.punchTime());
    switch (result.outcome) {
    case EmployeeCards::Registered::TakenByAnother:
        services.console().error(nullptr, EmployeeCards::takenMessage(*touched, result.takenBy));
        return ClockLogCtl::Refused;
    // The code was found before the wait, but the employee can have been deleted by someone else
    // in the meantime.
    case EmployeeCards::Registered::NoSuchEmployee:
        services.console().error(nullptr,
                                 QStringLiteral("社員コード「%1」の社員が見つかりません。").arg(code));
        return ClockLogCtl::NotFound;
    case EmployeeCards::Registered::Added:
    // A card already registered to this employee counts as success, so the command can be
    // repeated.
    case EmployeeCards::Registered::AlreadyTheirs:
        break;
    }
    // Read back only for the name; if the card has no owner by now, the line keeps its three
    // columns with the last one empty.
    const std::optional<EmployeeCards::Owner> owner = cards.ownerOf(*touched);
    out << *touched << '\t' << code << '\t' << (owner ? owner->name : QString()) << '\n';
    return ClockLogCtl::Success;
}

int listCards(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out)
{
    std::optional<int> id;
    // Without --code the id stays empty and is passed to the list as it is. An unknown code ends
    // with NotFound, whereas an employee without cards gives no lines and Success.
    if (values.contains(QStringLiteral("code"))) {
        id = employeeId(services, values.value(QStringLiteral("code")));
        if (!id)
            return ClockLogCtl::NotFound;
    }
    for (const EmployeeCards::Entry &entry : EmployeeCards(services.data().DM_db_m.SQLC_DB).list(id)) {
        out << entry.cardId << '\t' << entry.owner.code << '\t' << entry.owner.name << '\t'
            << dateTimeText(entry.registered) << '\n';
    }
    return ClockLogCtl::Success;
}

int removeCard(ConsoleServices &services, const QHash<QString, QString> &values)
{
    // The typed ID is brought to IcCardId's normal form before it is compared with registered
    // ones; text that has none is refused before the password is asked.
    const std::optional<QString> card = IcCardId::normalised(values.value(QStringLiteral("card")));
    if (!card) {
        services.console().error(nullptr,
                                 QStringLiteral("カードIDは16進数で書いてください。 / The card ID is "
                                                "hexadecimal."));
        return ClockLogCtl::UsageError;
    }
    if (!services.PASSWORD_CHK())
        return ClockLogCtl::Refused;
    if (!EmployeeCards(services.data().DM_db_m.SQLC_DB).remove(*card)) {
        services.console().error(nullptr, QStringLiteral("カード %1 は登録されていません。").arg(*card));
        return ClockLogCtl::NotFound;
    }
    return ClockLogCtl::Success;
}

int terminal(ConsoleServices &services, const QHash<QString, QString> &values, QTextStream &out)
{
    DataModules &data = services.data();
    CardTerminal terminal(data.DM_db_m, data.DM_db_lookup);
    PcscCardWatcher watcher(values.value(QStringLiteral("reader")));
    tellStates(services, watcher);
    QEventLoop loop;
    // Runs once per touch, on the loop's thread, so touches are handled one after another. The
    // time is taken anew for each touch.
    QObject::connect(&watcher, &PcscCardWatcher::cardTouched, &loop, [&](const QString &card) {
        const CardTerminal::Touch touch = terminal.touch(card, services.punchTime());
        // Any outcome other than these two is treated as a refusal: it goes to standard error and
        // rings twice.
        const bool punched = touch.outcome == CardTerminal::Outcome::ClockedIn ||
                             touch.outcome == CardTerminal::Outcome::ClockedOut;
        if (punched) {
            out << dateTimeText(touch.stored) << '\t' << touch.code << '\t' << touch.name << '\t'
                << CardTerminal::outcomeWord(touch.outcome) << '\n';
            // Whoever reads the output through a pipe sees each punch when it happens, not when
            // the terminal ends.
            out.flush();
        } else {
            // The message is led by the employee code when one is known, otherwise by the ID of an
            // unknown card, which is what one needs to find or register it.
            QString text = touch.message;
            if (!touch.code.isEmpty())
                text = touch.code + QLatin1Char('\t') + text;
            else if (touch.outcome == CardTerminal::Outcome::UnknownCard)
                text = card + QLatin1Char('\t') + text;
            services.console().error(nullptr, text);
        }
        // The bell tells whoever stands at the reader that the touch was taken: once for a
        // punch, twice for a refusal.
        services.console().bell(punched ? 1 : 2);
    });
    QObject::connect(&watcher, &PcscCardWatcher::cardUnreadable, &loop, [&] {
        services.console().error(
            nullptr, QStringLiteral("カードを読み取れませんでした。もう一度タッチしてください。"));
        services.console().bell(2);
    });
    // A signal is noted, not obeyed at once, so that the loop ends between two touches and the
    // watcher's thread and the attachment close as at any other end.
    const InterruptSignals::Deferral deferral;
    // The signal handler only stores a number and does not wake the event loop, so a timer has to
    // look for it.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (InterruptSignals::received() != 0)
            loop.quit();
    });
    // Ten looks a second: a signal ends the loop within about 100 ms, or after the touch being
    // handled.
    poll.start(100);
    watcher.start();
    loop.exec();
    watcher.stop();
    out.flush();
    // Must come before the Deferral is destroyed: its destructor would raise the noted signal
    // again with the default action, and the process would die by it instead of returning Success.
    InterruptSignals::forget();
    return ClockLogCtl::Success;
}

} // namespace IcCardCommands
