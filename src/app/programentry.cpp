#include "programentry.h"

#include "buildconfig.h"
#include "clocklogapplication.h"
#include "databaseaccount.h"
#include "datamodules.h"
#include "exitdeadline.h"
#include "firebirdroot.h"
#include "japanesefont.h"
#include "qprocessrunner.h"
#include "qtinteraction.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "singleinstance.h"
#include "terminationrequest.h"
#include "terminationsignals.h"
#include "tf_main.h"
#include "toolicons.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace ProgramEntry {

void configure(QApplication &application)
{
    QCoreApplication::setOrganizationName(SettingsKeys::Organization);
    // No application display name: Qt would append it to every window title on X11, and each
    // window already carries its own caption (the main window's is the program's title).
    // Desktops match the running program to its menu entry (and so to its installed icon) by
    // this name; the window icon covers those that do not.
    QGuiApplication::setDesktopFileName(QStringLiteral(CLOCKLOG_APP_ID));
    QApplication::setWindowIcon(ToolIcons::application());

    auto *translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);

    // Japan's short date format is "yyyy/MM/dd"; fixing the locale keeps every date that names
    // no format of its own (calendars, date edits) in that form on any system.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));

    QFont font;
    font.setFamilies(
        {QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"), QStringLiteral("sans-serif")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    QApplication::setFont(font);
}

int run(int argc, char **argv)
{
    // Before anything can reach the Firebird client library.
    FirebirdRoot::useForThisProcess();

    ClockLogApplication application(argc, argv);
    configure(application);
    // Qt ends the process with exit() when the display goes away (a logout): the deadline
    // then bounds the clean-up that follows.
    ExitDeadline::armAtExit();

    SingleInstance instance;
    // A lock or socket of someone else would make this start wait for, or bow to, a copy
    // that is not the user's: say so instead of ending without a word.
    if (const QString obstacle = instance.obstacle(); !obstacle.isEmpty()) {
        std::fprintf(stderr, "clocklog: %s\n",
                     qPrintable(QString(obstacle).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
        QtInteraction().error(nullptr, obstacle);
        return 1;
    }
    if (instance.askRunningCopy())
        return 0;
    // Another copy started at the same moment and took the lock first: it is the one that
    // runs, and is asked to come forward once it listens.
    if (!instance.listen() && !instance.holdsLock()) {
        instance.askRunningCopy(10000, true);
        return 0;
    }

    // From here on a termination signal waits in its socket until the main window can answer it.
    TerminationSignals terminationSignals;
    terminationSignals.install();

    QtInteraction interaction;
    application.setErrorInteraction(&interaction);
    QProcessRunner runner;
    SettingsStore store;
    DataModules modules(DatabaseAccount::load());

    int result = 0;
    {
        TF_main window(modules, store, interaction, runner);
        QObject::connect(&instance, &SingleInstance::raiseRequested, &window,
                         &TF_main::restoreFromSecondStart);
        // The window has attached the databases, which loads the embedded engine and its
        // handlers; ours go back on top.
        terminationSignals.install();
        TerminationRequest termination(application, interaction, window);
        QObject::connect(&terminationSignals, &TerminationSignals::received, &termination,
                         &TerminationRequest::start);
        window.showAtStart();
        result = application.exec();
        // The window has closed and disconnected; what is left is releasing everything.
        ExitDeadline::arm();
    }
    application.setErrorInteraction(nullptr);
    return result;
}

} // namespace ProgramEntry
