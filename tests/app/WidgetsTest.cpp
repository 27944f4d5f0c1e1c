// The window's small pieces on their own: the threshold entry and the error
// box's full-stop rule.
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <limits>

#include "AppFont.h"
#include "IntegerEdit.h"
#include "MessageBoxes.h"

using tavrik::app::IntegerEdit;

// Runs the number entry and the error box text without the main window. Qt Test calls initTestCase
// first, then calls a slot such as formatsValue once per row of the table that its _data twin
// fills.
class WidgetsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // Pinned before a widget exists, so that the expected texts do not depend on the regional
        // settings of the machine.
        QLocale::setDefault(QLocale::c());
        tavrik::app::installApplicationFont();
    }

    void formatsValue_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("small") << 60 << "60";
        QTest::newRow("grouped") << 1234567 << "1,234,567";
        QTest::newRow("negative in parentheses") << -1234 << "(1,234)";
        // The magnitude 2147483648 does not fit in an int, so negating the value before formatting
        // would overflow.
        QTest::newRow("int32 min") << std::numeric_limits<int>::min() << "(2,147,483,648)";
    }
    void formatsValue() {
        QFETCH(int, value);
        QFETCH(QString, shown);
        QCOMPARE(IntegerEdit::formatValue(value), shown);
        // The entry is not shown and has no focus, so it displays the grouped form. value() must
        // still return the number behind the commas and parentheses.
        IntegerEdit edit;
        edit.setValue(value);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.value(), value);
    }

    void parsesValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("empty reads 0") << "" << 0;
        QTest::newRow("sign alone reads 0") << "-" << 0;
        QTest::newRow("plus sign") << "+12" << 12;
        QTest::newRow("minus sign") << "-5" << -5;
        QTest::newRow("above 100 accepted") << "250" << 250;
        QTest::newRow("int32 max") << "2147483647" << std::numeric_limits<int>::max();
        // One past the limit still fits in 64 bits. The rows with twenty digits do not fit there
        // either, and they must clamp too instead of failing to parse as 0.
        QTest::newRow("just above max clamps") << "2147483648" << std::numeric_limits<int>::max();
        QTest::newRow("int32 min") << "-2147483648" << std::numeric_limits<int>::min();
        QTest::newRow("far below min clamps")
            << "-99999999999999999999" << std::numeric_limits<int>::min();
        QTest::newRow("far above max clamps")
            << "99999999999999999999" << std::numeric_limits<int>::max();
    }
    void parsesValue() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(IntegerEdit::parseValue(text), value);
    }

    void typingKeepsOnlyWhatAnIntegerNeeds() {
        // Focus needs an active window, and the second line edit is there to take the focus away.
        QWidget window;
        auto* edit = new IntegerEdit(&window);
        auto* other = new QLineEdit(&window);
        other->move(0, 40);
        edit->setValue(60);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        QCOMPARE(edit->text(), QString("60"));  // bare while edited
        edit->selectAll();
        // The letters, the point, the space and the second minus are dropped; the first minus
        // stays because it stands at the start. What remains is -123.
        QTest::keyClicks(edit, "a-1b2.-3 ");
        QCOMPARE(edit->text(), QString("-123"));
        QCOMPARE(edit->value(), -123);
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, "5+");  // a digit before the sign is refused too
        QCOMPARE(edit->text(), QString("-123"));

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(edit->text(), QString("(123)"));
        QCOMPARE(edit->value(), -123);

        // An emptied entry reads as 0.
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QCOMPARE(edit->value(), 0);
        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        QCOMPARE(edit->text(), QString("0"));
    }

    void pasteOfANonNumberIsRefused() {
        IntegerEdit edit;
        edit.setValue(7);
        edit.selectAll();
        // The insertion is refused as a whole: the leading 12 is not kept, and the selected 7 is
        // not deleted.
        edit.insert("12ab");
        QCOMPARE(edit.value(), 7);
    }

    void enterIsHandedOnNotInserted() {
        IntegerEdit edit;
        edit.setValue(42);
        QSignalSpy entered(&edit, &IntegerEdit::enterPressed);
        // A count of 0 shows that Enter is reported through enterPressed instead of the line
        // edit's usual signal.
        QSignalSpy returned(&edit, &QLineEdit::returnPressed);
        QTest::keyClick(&edit, Qt::Key_Return);
        QTest::keyClick(&edit, Qt::Key_Enter);
        QCOMPARE(entered.count(), 2);
        QCOMPARE(returned.count(), 0);
        QCOMPARE(edit.value(), 42);
    }

    // The last character decides. In these rows a code above 46, the full stop's own, gets a stop
    // appended; 46 and lower codes do not, and an empty text stays empty.
    void errorBoxAppendsAFullStop_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "'00:12:75' is not a valid time"
                                << "'00:12:75' is not a valid time.";
        QTest::newRow("cyrillic") << "Ошибка"
                                  << "Ошибка.";
        QTest::newRow("digit (code above '.')") << "code 1"
                                                << "code 1.";
        QTest::newRow("slash (47)") << "a/"
                                    << "a/.";
        QTest::newRow("full stop itself") << "Done."
                                          << "Done.";
        QTest::newRow("bracket (41)") << "(x)"
                                      << "(x)";
        QTest::newRow("exclamation (33)") << "Stop!"
                                          << "Stop!";
        QTest::newRow("empty") << ""
                               << "";
        // The last character takes two UTF-16 units in a QString. The stop must follow the pair,
        // not split it.
        QTest::newRow("astral character")
            << QString::fromUcs4(U"x\U0001F600") << QString::fromUcs4(U"x\U0001F600.");
    }
    void errorBoxAppendsAFullStop() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(tavrik::app::errorBoxText(message), shown);

        QString seen;
        // Starts as Plain, so the Error compared below can come only from the hook. In the empty
        // row this is the one proof that the hook ran.
        tavrik::app::BoxKind kind = tavrik::app::BoxKind::Plain;
        tavrik::app::setMessageBoxHook([&](tavrik::app::BoxKind k, const QString& text) {
            kind = k;
            seen = text;
        });
        tavrik::app::showErrorBox(nullptr, message);
        // The hook holds references to this call's locals, so it has to go before they do.
        tavrik::app::setMessageBoxHook({});
        QCOMPARE(seen, shown);
        QCOMPARE(kind, tavrik::app::BoxKind::Error);
    }
};

QTEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
