#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

class HintSwitch;
class MainServices;

// A dialog with a fixed border, as every dialog of the program's own is: a caption and a close
// box and nothing else (no minimise, no maximise), a size that cannot be changed, the
// program's font. Its hints follow the main window's setting and Escape does nothing. The
// first time it is shown it fills itself (showFirst(), an error goes to the default error
// report) and then gives the focus to its first field, so that the field is entered the way
// a user would enter it: coloured, its input method switched.
class FixedDialog : public QDialog
{
    Q_OBJECT

public:
    FixedDialog(MainServices &services, const QString &name, const QString &caption, QSize clientSize,
                QWidget *parent);
    ~FixedDialog() override;
    Q_DISABLE_COPY_MOVE(FixedDialog)

    // What a window with a fixed border asks of the window manager; message boxes take it too.
    static Qt::WindowFlags borderFlags();
    // Gives a dialog that is no FixedDialog the same border and a fixed size.
    static void fixBorder(QDialog &dialog, QSize clientSize);

    bool isShownOnce() const { return m_shown; }
    void setVisible(bool visible) override;

protected:
    MainServices &services() const { return m_services; }
    HintSwitch &hints() const { return *m_hints; }
    // Colours the caption cells from the title colours; one that cannot be coloured keeps its
    // design colours, and the dialog is usable all the same.
    void recolourCaptionCells();
    // True while the dialog is the window the user works in. The window system reports
    // activation late: right after a message box or a picker has closed the dialog may not be
    // reported active yet, although as the topmost modal window it is the only one in use.
    // False before the first show and while the dialog fills its own inputs.
    bool isActiveDialog() const;
    // Marks the dialog as filling its inputs until the returned guard goes.
    class Filling
    {
    public:
        explicit Filling(FixedDialog &dialog) : m_dialog(dialog) { ++m_dialog.m_filling; }
        ~Filling() { --m_dialog.m_filling; }
        Q_DISABLE_COPY_MOVE(Filling)

    private:
        FixedDialog &m_dialog;
    };

    virtual void showFirst() {}
    virtual QWidget *firstField() const { return nullptr; }

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    MainServices &m_services;
    HintSwitch *m_hints = nullptr;
    int m_filling = 0;
    bool m_shown = false;
    bool m_enterFirstField = false;
};
