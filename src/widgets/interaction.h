#pragma once

#include <QColor>
#include <QFlags>
#include <QString>

#include <optional>

class QDialog;
class QWidget;

// Every modal interaction of the program: message boxes, file, folder and colour dialogs,
// and every modal dialog of its own (password prompt, punch dialogs, editors). The main
// window owns one; tests hand in a scripted one so that nothing modal ever blocks a run.
class Interaction
{
public:
    enum class Icon { Error, Warning, Information, Confirmation };
    enum Button { NoButton = 0x0, Ok = 0x1, Yes = 0x2, No = 0x4, Cancel = 0x8 };
    Q_DECLARE_FLAGS(Buttons, Button)

    struct FileRequest
    {
        QString title;
        // "description|pattern|description|pattern", as the windows write their filters.
        QString filter;
        QString defaultSuffix; // without the dot
        QString folder;
        QString fileName;
        bool confirmOverwrite = true;
        bool mustExist = false;
    };

    virtual ~Interaction() = default;

    // Shows a message box and returns the button pressed (the default for Escape / close:
    // Cancel when offered, else No, else Ok).
    virtual Button message(QWidget *parent, Icon icon, const QString &text, Buttons buttons = Ok,
                           Button focused = NoButton) = 0;
    // Empty text when cancelled.
    virtual QString saveFileName(QWidget *parent, const FileRequest &request) = 0;
    virtual QString openFileName(QWidget *parent, const FileRequest &request) = 0;
    virtual QString folderName(QWidget *parent, const QString &title, const QString &start) = 0;
    // The colour chooser with the program's sixteen custom colours (read and updated in
    // place, each as six hex digits blue-green-red).
    virtual std::optional<QColor> colour(QWidget *parent, const QColor &initial,
                                         QStringList &customColours) = 0;
    // Shows a dialog modally and returns its result code.
    virtual int exec(QDialog &dialog) = 0;
    // A secret typed without echo, such as the server administrator's password, which is used
    // once and never stored; nothing when cancelled or when nobody can be asked.
    virtual std::optional<QString> secret(QWidget *parent, const QString &title, const QString &label)
    {
        Q_UNUSED(parent)
        Q_UNUSED(title)
        Q_UNUSED(label)
        return std::nullopt;
    }
    // True while nobody is there to read a message (the program is ending on a logout):
    // what must not be lost is then kept elsewhere to be shown later.
    virtual bool unattended() const { return false; }

    // The four message kinds with their usual buttons.
    void error(QWidget *parent, const QString &text) { message(parent, Icon::Error, text, Ok); }
    void warning(QWidget *parent, const QString &text) { message(parent, Icon::Warning, text, Ok); }
    void information(QWidget *parent, const QString &text) { message(parent, Icon::Information, text, Ok); }
    // Yes/No confirmation; true only for Yes.
    bool confirm(QWidget *parent, const QString &text, Icon icon = Icon::Confirmation, Button focused = Yes)
    {
        return message(parent, icon, text, Buttons(Yes) | No, focused) == Yes;
    }

    // "a|*.x|b|*.y" → "a (*.x);;b (*.y)" for Qt's file dialogs.
    // A description that already names its pattern ("バックアップファイル（*.GBK)|*.GBK") is
    // shown as written, without the pattern a second time.
    static QString qtFilter(const QString &filter);
    // Whether every description of the filter names its own pattern.
    static bool filterNamesItsPatterns(const QString &filter);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Interaction::Buttons)
