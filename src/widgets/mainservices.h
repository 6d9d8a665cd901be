#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>

class DataModules;
class Interaction;
class ProcessRunner;
class QWidget;
class SettingsStore;
struct SettingsCopies;

// The shared colour chooser: its sixteen custom colours (six hex digits blue-green-red) and
// the colour it chose last, kept as long as the program runs.
struct ColourChooserState
{
    QStringList customColours;
    int lastColour = 16439006;
};

// What the main window offers every other window: its copies of the settings, the shared
// dialogs and operations, the data modules. Windows receive it when they are created, so
// that tests can run a window with the real main window or with a test's own services.
class MainServices
{
public:
    virtual ~MainServices() = default;

    virtual Interaction &interaction() = 0;
    virtual DataModules &data() = 0;
    // The in-memory copies of the settings (read at the moment of use).
    virtual SettingsCopies &settings() = 0;
    // Direct access to the store, for the values that windows keep themselves.
    virtual SettingsStore &store() = 0;
    virtual ProcessRunner &processRunner() = 0;

    // The parent of dialogs and message boxes, and the window dialogs centre on.
    virtual QWidget *mainWidget() = 0;
    virtual void repaintMain() = 0;

    // The administrator password check; true when the right password was given.
    virtual bool PASSWORD_CHK() = 0;
    // The time of a punch: the NTP server's when the settings say so, else the database
    // server's, else the PC's.
    virtual QDateTime punchTime() = 0;

    // The progress window with its first line; it stays until endProgress().
    virtual void beginProgress(const QString &caption) = 0;
    virtual void endProgress() = 0;

    // True while the first child window is being created (it opens maximised).
    virtual bool firstChild() const = 0;
    // Border colour of the caption cells of dialogs.
    virtual QColor panelBorderColor() const = 0;
    virtual QString GetProductVersion() const = 0;
    virtual QString GetMyDocFolderPath() const = 0;
    // A read-only data file shipped with the program ("print/clocklog.xls", "マニュアル.pdf"),
    // found installed or in the build and source folders.
    virtual QString dataFile(const QString &relativePath) const = 0;
    // The database server's version as last asked (empty until then).
    virtual QString serverVersion() const = 0;
    // The colour chooser's state, shared by every use of the chooser.
    virtual ColourChooserState &ColorDialog1() = 0;

    // Offers a cancel button on the progress window while it shows, for an operation that may
    // be abandoned (the exit backup, which then keeps the previous backup);
    // progressCancelled() says whether it was pressed since.
    virtual void offerProgressCancel() {}
    virtual bool progressCancelled() const { return false; }

    // The folder the shared save dialog was last confirmed in (empty until then): the exports
    // that share the dialog open there, as one dialog would.
    QString &lastSaveFolder() { return m_lastSaveFolder; }

private:
    QString m_lastSaveFolder;
};

// Shows the progress window for the lifetime of this object.
class ProgressGuard final
{
public:
    ProgressGuard(MainServices &services, const QString &caption) : m_services(services)
    {
        m_services.beginProgress(caption);
    }
    ~ProgressGuard() { m_services.endProgress(); }
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;

private:
    MainServices &m_services;
};
