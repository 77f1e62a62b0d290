/*
 * Checks the layout table purely as data, without building a window. Some tests look up a row by
 * control name and compare it with values written out here, in twips; others walk the whole table
 * for rules that hold between rows, such as unique names and containers placed before their
 * contents. The expected values are literals and are not computed from the table, so moving or
 * renaming a control means changing both places.
 */
#include "app/Form1Layout.h"

#include <QTest>
#include <algorithm>
#include <set>
#include <string>

namespace quorvale {
namespace {

// Gives null for an unknown name, so callers that take a name from test data verify the pointer
// before using it. The pointer is used after the local `layout` is gone, which relies on
// Form1Layout() handing out a view of a table that lasts.
const ControlLayout* Find(const char* name) {
    const auto layout = Form1Layout();
    const auto row = std::ranges::find_if(
        layout, [&](const ControlLayout& control) { return std::string(control.name) == name; });
    return row == layout.end() ? nullptr : &*row;
}

// A failing QCOMPARE returns from this helper alone: the test is marked as failed, but the caller
// carries on with its next check.
void ComparePlace(const ControlLayout& control, int left, int top, int width, int height) {
    QCOMPARE(control.place.left, left);
    QCOMPARE(control.place.top, top);
    QCOMPARE(control.place.width, width);
    QCOMPARE(control.place.height, height);
}

} // namespace

// The layout table against the window as it was designed: every place and size in twips, every
// caption, container, font, role and tab index.
class Form1LayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlOnTheWindow_standsAsDesigned_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("place"); // in twips; a width of 0 for a label sized to its text
        QTest::addColumn<QString>("caption");
        // Enum values travel as int, a type that QCOMPARE can print when a comparison fails.
        QTest::addColumn<int>("font");
        QTest::addColumn<int>("role");
        QTest::addColumn<int>("tabIndex");

        using enum ControlKind;
        const int window = int(ControlFont::Window);
        const int bold = int(ControlFont::Bold);
        const int none = int(ButtonRole::None);
        QTest::newRow("Label11") << "Label11" << int(Label) << QRect(6120, 120, 1575, 195)
                                 << "Quorvale" << bold << none << 35;
        QTest::newRow("Picture1") << "Picture1" << int(PictureBox) << QRect(7680, 120, 480, 480)
                                  << "" << window << none << 34;
        QTest::newRow("Label12") << "Label12" << int(Label) << QRect(6120, 480, 0, 195) << ""
                                 << window << none << 36;
        QTest::newRow("Label14") << "Label14" << int(Label) << QRect(6120, 840, 0, 195) << ""
                                 << window << none << 37;
        QTest::newRow("ProgressBar1") << "ProgressBar1" << int(ProgressBar)
                                      << QRect(6120, 1200, 2055, 285) << "" << window << none << 38;
        QTest::newRow("Command1") << "Command1" << int(Button) << QRect(6120, 1680, 975, 375)
                                  << "&Run UO" << window << int(ButtonRole::Default) << 0;
        QTest::newRow("Command22") << "Command22" << int(Button) << QRect(7200, 1680, 975, 375)
                                   << "E&xit" << window << int(ButtonRole::Cancel) << 1;
        QTest::newRow("Frame1") << "Frame1" << int(Frame) << QRect(0, 0, 6015, 2175) << "" << window
                                << none << 22;
    }
    void controlOnTheWindow_standsAsDesigned() {
        QFETCH(QString, name);
        QFETCH(int, kind);
        QFETCH(QRect, place);
        QFETCH(QString, caption);
        QFETCH(int, font);
        QFETCH(int, role);
        QFETCH(int, tabIndex);

        const ControlLayout* control = Find(name.toUtf8().constData());
        QVERIFY(control != nullptr);
        QCOMPARE(std::string(control->container), "Form1");
        QCOMPARE(int(control->kind), kind);
        ComparePlace(*control, place.x(), place.y(), place.width(), place.height());
        // An empty caption in the data means "not compared here", not "has no caption": Label12
        // and Label14 do carry text, which labelSizedToText_carriesOneLineOfText looks at.
        if (!caption.isEmpty())
            QCOMPARE(QString::fromUtf8(control->caption), caption);
        QCOMPARE(int(control->font), font);
        QCOMPARE(int(control->role), role);
        QCOMPARE(control->tabIndex, tabIndex);
    }

    void labelSizedToText_carriesOneLineOfText() {
        for (const char* name : {"Label12", "Label14"}) {
            const ControlLayout* control = Find(name);
            QCOMPARE(int(control->sizing), int(Sizing::ToText));
            // The width follows the text but the height stays at 195 twips, 13 pixels at 15 twips
            // each, which has no room for a second line.
            QVERIFY(!std::string(control->caption).empty());
            QVERIFY(std::string(control->caption).find('\n') == std::string::npos);
        }
        QCOMPARE(int(Find("Picture1")->sizing), int(Sizing::ToPicture));
    }

    void divider_isAThinFrameOverTheWholeSlotGrid() {
        const ControlLayout* divider = Find("Frame2");
        QVERIFY(divider != nullptr);
        QCOMPARE(int(divider->kind), int(ControlKind::Frame));
        QCOMPARE(std::string(divider->container), "Frame1");
        // 15 twips make one pixel. The line at 3000 falls between the first column, whose Restore
        // buttons end at 2160 + 735 = 2895, and the second, whose labels begin at 3120. Its height
        // is that of Frame1.
        ComparePlace(*divider, 3000, 0, 15, 2175);
        QCOMPARE(divider->tabIndex, 33);
    }

    // Rows are 360 twips apart, with the buttons 120 above their label's top, and slots 6 to 10
    // repeat slots 1 to 5 shifted right by 3000. Slot 7 thus has its label at (3120, 720) and its
    // Save at (4440, 600). Control names follow no such rule: slot 2 has Label5 and Command2, slot
    // 1 has Label1 and Command4, so names are spelled out.
    void slotRow_standsAsDesigned_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QPoint>("labelAt");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QPoint>("saveAt");
        QTest::addColumn<QString>("restore");
        QTest::addColumn<QPoint>("restoreAt");
        QTest::addColumn<QList<int>>("tabIndexes"); // Save, Restore, label

        auto row = [](int slot, const char* label, const char* caption, QPoint labelAt,
                      const char* save, QPoint saveAt, const char* restore, QPoint restoreAt,
                      const QList<int>& tabIndexes) {
            QTest::addRow("slot %d", slot) << slot << label << caption << labelAt << save << saveAt
                                           << restore << restoreAt << tabIndexes;
        };
        // Save of slot n has tab index n + 1 and Restore n + 11, so Tab passes all ten Saves
        // before the first Restore. Slot 1 gives 2 and 12, slot 10 gives 11 and 21. The labels'
        // indexes do not rise with the slot.
        row(1, "Label1", "Character 1", {120, 360}, "Command12", {1440, 240}, "Command4",
            {2160, 240}, {2, 12, 23});
        row(2, "Label5", "Character 2", {120, 720}, "Command13", {1440, 600}, "Command2",
            {2160, 600}, {3, 13, 27});
        row(3, "Label4", "Character 3", {120, 1080}, "Command14", {1440, 960}, "Command3",
            {2160, 960}, {4, 14, 26});
        row(4, "Label3", "Character 4", {120, 1440}, "Command15", {1440, 1320}, "Command5",
            {2160, 1320}, {5, 15, 25});
        row(5, "Label2", "Character 5", {120, 1800}, "Command16", {1440, 1680}, "Command6",
            {2160, 1680}, {6, 16, 24});
        row(6, "Label6", "Character 6", {3120, 360}, "Command17", {4440, 240}, "Command7",
            {5160, 240}, {7, 17, 28});
        row(7, "Label10", "Character 7", {3120, 720}, "Command18", {4440, 600}, "Command8",
            {5160, 600}, {8, 18, 32});
        row(8, "Label9", "Character 8", {3120, 1080}, "Command19", {4440, 960}, "Command9",
            {5160, 960}, {9, 19, 31});
        row(9, "Label8", "Character 9", {3120, 1440}, "Command20", {4440, 1320}, "Command10",
            {5160, 1320}, {10, 20, 30});
        row(10, "Label7", "Character 10", {3120, 1800}, "Command21", {4440, 1680}, "Command11",
            {5160, 1680}, {11, 21, 29});
    }
    void slotRow_standsAsDesigned() {
        QFETCH(int, slot);
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(QPoint, labelAt);
        QFETCH(QString, save);
        QFETCH(QPoint, saveAt);
        QFETCH(QString, restore);
        QFETCH(QPoint, restoreAt);
        QFETCH(QList<int>, tabIndexes);

        const ControlLayout* labelRow = Find(label.toUtf8().constData());
        QVERIFY(labelRow != nullptr);
        QCOMPARE(int(labelRow->kind), int(ControlKind::Label));
        QCOMPARE(std::string(labelRow->container), "Frame1");
        // A label in the first column spans 120 to 1575 and so reaches 135 twips, or 9 pixels,
        // under the Save button that starts at 1440.
        ComparePlace(*labelRow, labelAt.x(), labelAt.y(), 1455, 255);
        QCOMPARE(QString::fromUtf8(labelRow->caption), caption);
        // The same text exists in the table and in CharacterSlot; checking both keeps the window
        // and the slot's own caption from drifting apart.
        QCOMPARE(QString::fromStdString(CharacterSlot(slot).caption()), caption);
        QCOMPARE(int(labelRow->font), int(ControlFont::Bold));
        QCOMPARE(labelRow->tabIndex, tabIndexes[2]);

        // Both buttons of a slot go through the same checks and differ just in these five values.
        // The tab indexes are taken by position: 0 for Save, 1 for Restore, 2 for the label above.
        const struct {
            QString name;
            QPoint at;
            const char* caption;
            TransferDirection direction;
            int tabIndex;
        } buttons[] = {{save, saveAt, "Save", TransferDirection::Save, tabIndexes[0]},
                       {restore, restoreAt, "Restore", TransferDirection::Restore, tabIndexes[1]}};
        for (const auto& expected : buttons) {
            const ControlLayout* button = Find(expected.name.toUtf8().constData());
            QVERIFY(button != nullptr);
            QCOMPARE(int(button->kind), int(ControlKind::Button));
            QCOMPARE(std::string(button->container), "Frame1");
            // At this size neighbouring buttons share a one-pixel edge: Save ends at 1440 + 735 =
            // 2175 while Restore starts at 2160, and rows 360 apart hold buttons 375 high.
            ComparePlace(*button, expected.at.x(), expected.at.y(), 735, 375);
            QCOMPARE(std::string(button->caption), expected.caption);
            QCOMPARE(int(button->role), int(ButtonRole::None));
            QCOMPARE(int(button->click), int(Click::TransferSlot));
            // Slot and direction decide which files a click moves and which way, so a row with the
            // right caption but a wrong value here would transfer the wrong thing.
            QCOMPARE(button->slot, slot);
            QVERIFY(button->direction == expected.direction);
            QCOMPARE(button->tabIndex, expected.tabIndex);
        }
    }

    void table_holdsEachOfThe39ControlsOnce_withTabIndexes0To38() {
        const auto layout = Form1Layout();
        QCOMPARE(layout.size(), std::size_t{39});
        std::set<std::string> names;
        std::set<int> tabIndexes;
        for (const ControlLayout& control : layout) {
            names.insert(control.name);
            tabIndexes.insert(control.tabIndex);
        }
        // A set drops duplicates, so equal sizes prove that no name or index occurs twice. With 39
        // different whole numbers, a lowest of 0 and a highest of 38 leave no gap.
        QCOMPARE(names.size(), layout.size());
        QCOMPARE(tabIndexes.size(), layout.size());
        QCOMPARE(*tabIndexes.begin(), 0);
        QCOMPARE(*tabIndexes.rbegin(), 38);
        // Label numbers run up to 14 with 13 left out, so the missing number is intended.
        QVERIFY(!names.contains("Label13"));
    }

    // The window is built in table order, so that a container is there for what it holds.
    void container_comesBeforeWhatItHolds() {
        // The window itself has no row in the table, so its name is put in beforehand. A control's
        // name is added after its own check, so one that names itself as container fails too.
        std::set<std::string> seen{"Form1"};
        for (const ControlLayout& control : Form1Layout()) {
            QVERIFY2(seen.contains(control.container), control.name);
            seen.insert(control.name);
        }
    }

    void onlyRunAndExit_haveAccessKeys() {
        for (const ControlLayout& control : Form1Layout()) {
            const bool hasAccessKey = std::string(control.caption).find('&') != std::string::npos;
            const std::string name = control.name;
            // Comparing the two truth values checks both directions: the two named buttons must
            // have an access key, and no other control may have one.
            QCOMPARE(hasAccessKey, name == "Command1" || name == "Command22");
        }
        QCOMPARE(int(Find("Command1")->click), int(Click::RunGame));
        QCOMPARE(int(Find("Command22")->click), int(Click::EndProgram));
    }
};

} // namespace quorvale

// No application object is created, which is enough while the tests touch just the table and plain
// Qt values; a test that builds a widget would need QTEST_MAIN.
QTEST_APPLESS_MAIN(quorvale::Form1LayoutTest)
#include "Form1LayoutTest.moc"
