/*
 * Writes one month's payroll file from command-line options. The options are checked one by one
 * and turned into a PayrollLines::Layout, then the password is asked, and only then does
 * PayrollExport read the month and write the file. A refused option or password therefore leaves
 * the output file untouched.
 */
#include "payrollcommand.h"

#include "clocklogctl.h"
#include "consoleinteraction.h"
#include "consoleservices.h"

#include "datamodules.h"
#include "payrollexport.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace PayrollCommand {

int run(ConsoleServices &services, const QHash<QString, QString> &values, const QSet<QString> &flags)
{
    using namespace ClockLogCtl;
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{1,2})$"));
    const QRegularExpressionMatch match = pattern.match(values.value(QStringLiteral("month")).trimmed());
    // Text that does not match becomes year 0, month 0, which the range check below refuses, so
    // both mistakes share one message. "2024-5" gives 2024 and 5; "2024-13" matches the pattern
    // but fails the range.
    const PayPeriod::YearMonth month{match.hasMatch() ? match.captured(1).toInt() : 0,
                                     match.hasMatch() ? match.captured(2).toInt() : 0};
    if (month.year < 2000 || month.year > 2100 || month.month < 1 || month.month > 12) {
        services.console().error(nullptr, QStringLiteral("--month は 2000-01 から 2100-12 までの YYYY-MM "
                                                         "です / --month is YYYY-MM, 2000-01 to 2100-12"));
        return UsageError;
    }
    PayrollLines::Layout layout = PayrollLines::standardLayout();
    // A missing option means decimal; a key that is given but unknown yields nothing and is
    // refused.
    const auto notation =
        PayrollLines::notationOfKey(values.value(QStringLiteral("notation"), QStringLiteral("decimal")));
    if (!notation) {
        services.console().error(nullptr, QStringLiteral("--notation は decimal, hm, minutes のどれかです / "
                                                         "--notation is decimal, hm or minutes"));
        return UsageError;
    }
    const auto encoding =
        PayrollLines::encodingOfKey(values.value(QStringLiteral("encoding"), QStringLiteral("cp932")));
    if (!encoding) {
        services.console().error(
            nullptr, QStringLiteral("--encoding は cp932 か utf-8 です / --encoding is cp932 or utf-8"));
        return UsageError;
    }
    layout.notation = *notation;
    layout.encoding = *encoding;
    // Both flags switch something off: without them the file has a header and codes are marked as
    // text.
    layout.header = !flags.contains(QStringLiteral("no-header"));
    layout.codeAsText = !flags.contains(QStringLiteral("plain-codes"));
    if (!services.PASSWORD_CHK())
        return Refused;

    DataModules &data = services.data();
    // Said, not refused: payroll may run on an open month and close it afterwards.
    const PayrollExport::PeriodState state = PayrollExport::periodState(data, month);
    if (!state.closed)
        services.console().warning(nullptr, PayrollExport::notClosedNotice(month, state));
    // Made absolute so that a failure message names the full path, whatever directory the command
    // was started in.
    const QString path = QFileInfo(values.value(QStringLiteral("out"))).absoluteFilePath();
    const PayrollExport::Result result = PayrollExport::write(data, month, layout, path);
    if (result.outcome == PayrollExport::Outcome::Written)
        return Success;
    services.console().error(nullptr, PayrollExport::failureText(result, path));
    return FileError;
}

} // namespace PayrollCommand
