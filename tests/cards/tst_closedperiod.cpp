// What the card sheet says about a closed pay period: a punch, the card editor, a deletion and
// the filling of the period each name the period instead of reporting a conflict.
#include "datetimes.h"
#include "payperiodclosing.h"
#include "recordset.h"
#include "testservices.h"
#include "tf_clocklog.h"
#include "tf_clocklog_sub.h"
#include "tf_syukkin_dlg.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

QDateTime at(int m, int d, int h, int min)
{
    return DateTimes::make(QDate(2021, m, d), QTime(h, min));
}

// Compared as a whole string, so wording, dates and full-width brackets must all match. The
// editor's notice is this same text with a second sentence appended.
const QString kMarch = QStringLiteral("締め済みの期間です（2021-03-01から2021-03-31まで）");

// One employee with one stored card, on 2 March 2021. That single card is the baseline for the
// counts below: 31 rows mean March was filled, 1 means it was not.
struct Fixture
{
    Fixture()
    {
        s.database.addEmployee(1, QStringLiteral("0001"), QStringLiteral("山田"));
        s.database.addCard(1, QDate(2021, 3, 2), at(3, 2, 9, 0), at(3, 2, 18, 0), 1.0);
        s.modules->DM_db_lookup.Master_Open();
        window = std::make_unique<TF_clocklog>(s);
        window->show();
        window->FormActivate();
    }
    // Today is pinned to 5 March so that the result does not depend on the real date. Qt emits
    // activated only for a user's choice, not for setCurrentIndex, so the signal is emitted by
    // hand to make the window react as it would to a click.
    void openMarch()
    {
        window->sheet().setToday(QDate(2021, 3, 5));
        window->sheet().setYearMonth(2021, 3);
        const int index = window->CB_SYAIN_NAME->findText(QStringLiteral("0001. 山田"));
        window->CB_SYAIN_NAME->setCurrentIndex(index);
        emit window->CB_SYAIN_NAME->activated(index);
    }
    // Closed by another PC: its own connection, as clocklogctl or the closing window would.
    bool closeMarch()
    {
        auto other = s.database.connection();
        return PayPeriodClosing::close(*other, QStringLiteral("2021-03"), QDate(2021, 3, 1),
                                       QDate(2021, 3, 31));
    }
    // Moves the dataset's current record to the day's card, the one A_LOAD and A_DELETE are then
    // triggered on. CARD_DATE is matched as a date with time 00:00. Returns false if the day has
    // no card.
    bool select(const QDate &day)
    {
        return s.modules->DM_db_m.CDS_CLOCKLOG.locate(QStringLiteral("CARD_DATE"),
                                                      QDateTime(day, QTime(0, 0)));
    }
    int cards() const { return s.database.count(QStringLiteral("T_CLOCKLOG")); }

    TestServices s;
    std::unique_ptr<TF_clocklog> window;
};

} // namespace

// The order of opening and closing is what separates the tests. The first three open March while
// it is still open, so its 31 cards exist before the closing; the last closes it first.
class tst_ClosedPeriod : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestDatabase::initEnvironment(); }

    void aPunchNamesThePeriod()
    {
        Fixture f;
        f.openMarch();
        QCOMPARE(f.cards(), 31);
        QVERIFY(f.closeMarch());
        // 5 March 08:30 lies inside the closed period, and that day's card has no punch yet.
        f.s.clock = [] { return at(3, 5, 8, 30); };
        // The handler is registered before the trigger because it answers the dialog while the
        // action runs. Casting to a reference throws if some other dialog appears.
        f.s.script.onDialog([](QDialog &d) {
            auto &dialog = dynamic_cast<TF_syukkin_dlg &>(d);
            dialog.BB_OK->click();
            return dialog.result();
        });
        f.window->A_IN_TIME->trigger();
        QCOMPARE(f.s.script.messageTexts(), QStringList{kMarch});
        // The one row with an IN_TIME is the fixture's card of 2 March; a punch that got through
        // would make it 2.
        QCOMPARE(f.s.database.count(QStringLiteral("T_CLOCKLOG"), QStringLiteral("IN_TIME IS NOT NULL")), 1);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void theEditorOnlyShowsTheCard()
    {
        Fixture f;
        f.openMarch();
        QVERIFY(f.closeMarch());
        QVERIFY(f.select(QDate(2021, 3, 2)));
        f.s.passwordAnswers = {true};
        bool readOnly = false;
        QString kubun, notice;
        // These start at the opposite of what is expected, so the checks fail if the handler never
        // runs.
        bool commitEnabled = true, hourEnabled = true, remarkReadOnly = false;
        f.s.script.onDialog([&](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            // A child of a window that is not shown reports isVisible() as false, so without this
            // the notice would be read as empty.
            editor.show();
            readOnly = editor.isReadOnly();
            kubun = editor.L_KUBUN->text();
            notice = editor.L_SHIME->isVisible() ? editor.L_SHIME->text() : QString();
            commitEnabled = editor.BB_COMMIT->isEnabled() || editor.A_COMMIT->isEnabled();
            hourEnabled = editor.CB_IN_H->isEnabled();
            remarkReadOnly = editor.DBE_BIKOU->isReadOnly();
            // F11 all the same: refused with the period, nothing written.
            editor.A_COMMIT->setEnabled(true);
            // QAction::trigger does nothing on a disabled action, so it has to be enabled first
            // for the commit code to be reached at all.
            editor.A_COMMIT->trigger();
            editor.done(QDialog::Rejected);
            return editor.result();
        });
        f.window->A_LOAD->trigger();
        QVERIFY(readOnly);
        QCOMPARE(kubun, QStringLiteral("参照"));
        QCOMPARE(notice, kMarch + QStringLiteral("。\nこのカードは修正できません。"));
        QVERIFY(!commitEnabled);
        QVERIFY(!hourEnabled);
        QVERIFY(remarkReadOnly);
        QCOMPARE(f.s.script.messageTexts(), QStringList{kMarch});

        // The next period's card is edited as ever.
        f.window->sheet().setYearMonth(2021, 4);
        // 1 April is the first day after the closed range. The variables still hold the March
        // results, read-only and no commit, so the checks below again fail if the second handler
        // is not called.
        QVERIFY(f.select(QDate(2021, 4, 1)));
        f.s.passwordAnswers = {true};
        f.s.script.onDialog([&](QDialog &d) {
            auto &editor = dynamic_cast<TF_clocklog_sub &>(d);
            readOnly = editor.isReadOnly();
            kubun = editor.L_KUBUN->text();
            commitEnabled = editor.BB_COMMIT->isEnabled();
            editor.done(QDialog::Rejected);
            return editor.result();
        });
        f.window->A_LOAD->trigger();
        QVERIFY(!readOnly);
        QCOMPARE(kubun, QStringLiteral("編集"));
        QVERIFY(commitEnabled);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void aDeletionNamesThePeriod()
    {
        Fixture f;
        f.openMarch();
        QVERIFY(f.closeMarch());
        QVERIFY(f.select(QDate(2021, 3, 2)));
        f.window->A_DELETE->trigger();
        // Said before the password or the question: neither could change it.
        QCOMPARE(f.s.passwordChecks, 0);
        QCOMPARE(f.s.script.messageTexts(), QStringList{kMarch});
        QCOMPARE(f.cards(), 31);
        // The card must still be found in the open dataset, not just counted in the table.
        QVERIFY(f.select(QDate(2021, 3, 2)));
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }

    void theFillNamesThePeriod()
    {
        // Closed before its cards were filled: the sheet shows the one stored and says why the
        // other days stay off it.
        Fixture f;
        QVERIFY(f.closeMarch());
        f.openMarch();
        QCOMPARE(f.s.script.messageTexts(), QStringList{kMarch});
        QCOMPARE(f.cards(), 1);
        // The dataset is checked as well as the table: unsaved blank days shown on the sheet would
        // leave the table at 1 but raise this count.
        QCOMPARE(f.s.modules->DM_db_m.CDS_CLOCKLOG.recordCount(), 1);
        QVERIFY2(f.s.script.unexpected().isEmpty(), qPrintable(f.s.script.unexpected().join('\n')));
    }
};

QTEST_MAIN(tst_ClosedPeriod)
#include "tst_closedperiod.moc"
