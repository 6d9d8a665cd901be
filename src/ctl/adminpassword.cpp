/*
 * Takes the password from the environment first and otherwise from one hidden line on the
 * controlling terminal, opened directly so that redirected standard input is not read for it.
 */
#include "adminpassword.h"

#include <QFile>
#include <QTextStream>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace AdminPassword {

std::optional<QString> read(QTextStream &err)
{
    // A variable that is set but empty still counts as given and yields an empty password without
    // a prompt.
    if (qEnvironmentVariableIsSet(EnvironmentVariable))
        return qEnvironmentVariable(EnvironmentVariable);
    return readHidden(err, QStringLiteral("管理パスワード: "));
}

std::optional<QString> readHidden(QTextStream &err, const QString &prompt)
{
    FILE *tty = std::fopen("/dev/tty", "r+");
    if (!tty)
        return std::nullopt;
    const int fd = fileno(tty);
    termios saved{};
    const bool isTerminal = tcgetattr(fd, &saved) == 0;
    if (isTerminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH also discards input typed before the prompt.
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    err << prompt;
    err.flush();
    QByteArray line;
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        line.append(char(c));
    // Echo is a setting of the terminal and would stay off after the program ends.
    if (isTerminal)
        tcsetattr(fd, TCSAFLUSH, &saved);
    std::fclose(tty);
    err << '\n';
    err.flush();
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromLocal8Bit(line);
}

} // namespace AdminPassword
