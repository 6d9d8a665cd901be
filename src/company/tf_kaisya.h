#pragma once

#include "editordialog.h"

#include <QHash>

class CaptionCell;
class FormBehaviour;
class MainServices;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RecordSet;

// The company settings dialog: the single company record (name, address, closing day,
// rounding unit, break lengths, display mode, administrator password, re-punching). It
// edits CDS_KAISYA directly, which writes by all columns, so a save fails when another PC
// saved the record after this dialog read it. A successful save re-reads the company cache,
// and every part of the program follows the new settings at once.
//
// The administrator password stays in its column as it is, because other installations
// sharing the database read it that way; the dialog masks it and never writes it anywhere
// else.
class TF_kaisya final : public EditorDialog
{
    Q_OBJECT

public:
    explicit TF_kaisya(MainServices &services, QWidget *parent = nullptr);
    ~TF_kaisya() override;
    Q_DISABLE_COPY_MOVE(TF_kaisya)

    // Set from showing until the record was saved or the edits dropped; while set, the
    // close box asks whether to save.
    bool isEditing() const { return askOnClose(); }

    QLabel *P_KUBUN = nullptr;
    QLineEdit *DBE_NAME = nullptr;
    QLineEdit *DBE_DAIHYO = nullptr;
    QLineEdit *DBE_YUBIN = nullptr;
    QLineEdit *DBE_ADDRESS = nullptr;
    QLineEdit *DBE_TEL = nullptr;
    QLineEdit *DBE_FAX = nullptr;
    QComboBox *DBCB_SHIMEBI = nullptr;
    QComboBox *DBCB_CUT_TIME = nullptr;
    QComboBox *CB_KYUKEI_H1 = nullptr;
    QComboBox *CB_KYUKEI_M1 = nullptr;
    QLineEdit *DBE_KYUKEI_TIME1 = nullptr;
    QComboBox *CB_KYUKEI_H2 = nullptr;
    QComboBox *CB_KYUKEI_M2 = nullptr;
    QLineEdit *DBE_KYUKEI_TIME2 = nullptr;
    QComboBox *DBCB_HYOJI_MODE = nullptr;
    QLineEdit *DBE_PASSWORD = nullptr;
    // The second typing of a changed password; not bound to any field.
    QLineEdit *E_PASSWORD_CONFIRM = nullptr;
    QCheckBox *CB_OVERWRITE = nullptr;
    QPushButton *BB_COMMIT = nullptr;
    QPushButton *BB_CANCEL = nullptr;

    QAction *A_COMMIT = nullptr;
    QAction *A_CANCEL = nullptr;
    QAction *A_CALC_KYUKEI_TIME1 = nullptr;
    QAction *A_CALC_KYUKEI_TIME2 = nullptr;
    QAction *A_IMEMODE = nullptr;
    QAction *A_IMEMODE_TRIGGER = nullptr;

protected:
    void showFirst() override;
    QWidget *firstField() const override;
    void saveOnClose() override;
    void discardOnClose() override;
    void done(int result) override;

private:
    void createControls();
    void createActions();
    int addRow(int row, const QString &caption);
    QLineEdit *makeEdit(const char *name, const QString &field, int row, int width, const QString &hint);
    QComboBox *makeList(const char *name, const QStringList &items, int left, int top, int width,
                        const QString &hint);

    RecordSet &company() const;
    void openRecord();
    void showRecord();
    void showBreak(const QString &field, QComboBox *hour, QComboBox *minute);
    void showDisplays();
    // Editing the record; an empty table gets its first row here.
    void beginEdit();

    void textEdited(QLineEdit *edit, const QString &text);
    void listChosen(QComboBox *list, const QString &field, bool number);
    void calcBreak(const QString &field, QComboBox *hour, QComboBox *minute);
    void overwriteToggled(bool ticked);

    bool check();
    bool A_COMMITExecute();
    bool A_CANCELExecute();
    template <typename Action> bool guarded(Action &&action);

    MainServices &m_services;
    FormBehaviour *m_form = nullptr;
    // The field each data-bound edit writes, and the text the record last accepted from it.
    QHash<QLineEdit *, QString> m_fieldOf;
    QHash<QLineEdit *, QString> m_accepted;
    // The password as read, so that only a changed one must be typed twice.
    QString m_storedPassword;
};

// The company settings dialog while it is open; set and cleared by the dialog itself.
extern TF_kaisya *F_kaisya;
