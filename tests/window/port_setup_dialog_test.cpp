// The "MIDI Outport Setup" dialog against an engine of the test's own: the engine's devices in
// its order, each device's reset choice stored as the user leaves it, both ports on one device
// sharing one choice, OK storing the ports, Cancel keeping only the choices, a device that went
// away before OK reported, and "&More" greyed for an older engine.
#include "player/window/dialogs/port_setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "player/core/player_state.h"
#include "player/window/dialogs/device_list_fetch.h"
#include "player/window/dialogs/sequence_option_dialog.h"
#include "player/window/shell/main_menu.h"
#include "player/window/shell/main_window.h"
#include "player/window/templates/port_setup_ids.h"
#include "tests/window/fake_dialog_engine.h"
#include "tests/window/window_fixture.h"

namespace taktor::window::testing {
namespace {

// The boxes' positions in a row, which is also the order of the digits in a stored choice: with
// just GS ticked a device's entry reads "1, 0, 0".
constexpr int kGs = 0, kGm = 1, kAll = 2;

// Each test fills the settings file and the fake engine first and calls Open after that, because
// the dialog shows the devices and choices it finds when it opens. The tests then work the dialog
// as a user would and compare three places: the widgets, `state_` and the settings file.
class PortSetupDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The order is neither by name nor by id (Zeta before Alpha, 2 before 0), so a dialog that
    // sorted its list would be noticed.
    engine_.AddDevice(DEVICE_ID_MAPPER, "MIDI Mapper");
    engine_.AddDevice(2, "Zeta Synth");
    engine_.AddDevice(0, "Alpha Port");
    engine_.AddDevice(3, "Built-in Synth");
    engine_.AddDevice(4, "MIDI Recorder");
    engine_.Install(state_.engine);
  }
  // Taken down in reverse: the dialog goes while its device list and engine still stand, the list
  // is freed before the engine is uninstalled, and the base fixture comes last.
  void TearDown() override {
    dialog_.reset();
    FreeDeviceList(state_);
    engine_.Uninstall();
    WindowTest::TearDown();
  }

  // Ports A and B on the saved devices, then the dialog as the menu item opens it.
  void Open(const char* portA, const char* portB) {
    // The names go straight into the settings in memory, cut to the field's size if too long.
    // Nothing reaches the file here, so "Port A" reads as missing until the dialog itself stores
    // it.
    std::snprintf(state_.settings.portName[0], sizeof state_.settings.portName[0], "%s", portA);
    std::snprintf(state_.settings.portName[1], sizeof state_.settings.portName[1], "%s", portB);
    // A list from an earlier Open is dropped and fetched again, so changes a test made to the
    // engine's devices show up in the new dialog.
    FreeDeviceList(state_);
    FetchDeviceList(state_);
    // A test may call Open twice. The new dialog is built before the assignment destroys the
    // previous one.
    dialog_ = std::make_unique<PortSetupDialog>(nullptr, state_);
    dialog_->show();
    // A failed ASSERT in a helper leaves just the helper; the test that called it carries on with
    // its next line.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }
  std::string Shown(int port) const {
    return dialog_->DeviceBox(port)->currentText().toStdString();
  }
  std::vector<std::string> Listed(int port) const {
    std::vector<std::string> names;
    for (int i = 0; i < dialog_->DeviceBox(port)->count(); ++i) {
      names.push_back(dialog_->DeviceBox(port)->itemText(i).toStdString());
    }
    return names;
  }
  // The user picks `name` in a port's list.
  void Choose(int port, const char* name) const {
    QComboBox* box = dialog_->DeviceBox(port);
    const int index = box->findText(QString::fromUtf8(name));
    // findText gives -1 for a name not in the list, and setting that index would clear the
    // selection instead of choosing a device.
    ASSERT_GE(index, 0) << name;
    box->setCurrentIndex(index);
    // Qt emits `activated` for a choice made by the user, not for setCurrentIndex, so the signal
    // is sent by hand to reach code that listens for the user's pick.
    emit box->activated(index);
  }
  // A real click, so it toggles: clicking a ticked box a second time would clear it again.
  void Click(int port, int kind) const {
    QTest::mouseClick(dialog_->ResetBox(port, kind), Qt::LeftButton);
  }
  void Press(uint16_t id) const {
    QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->Control(id)), Qt::LeftButton);
  }
  // The boxes of a port as "GS GM ALL" 0/1 digits.
  std::string Boxes(int port) const {
    std::string boxes;
    // GS and ALL ticked with GM clear gives "101".
    for (int kind : {kGs, kGm, kAll}) {
      boxes += dialog_->ResetBox(port, kind)->isChecked() ? '1' : '0';
    }
    return boxes;
  }
  static std::string Ini(const char* section, const char* key) {
    char value[300];
    // The default text tells a key that is absent from one stored with an empty value, which
    // GetPrivateProfileString would otherwise return alike.
    platform::GetPrivateProfileString(section, key, "<missing>", value, sizeof value, "Taktor.ini");
    return value;
  }

  WindowState state_;
  FakeDialogEngine engine_;
  std::unique_ptr<PortSetupDialog> dialog_;
};

TEST_F(PortSetupDialogTest, ListsTheEnginesDevicesInItsOrderAndSelectsTheSavedOnes) {
  // Written before Open, since the boxes are read from here: "1, 0, 1" must come up as GS and ALL
  // ticked.
  WriteFile("Taktor.ini", "[OutPort]\nAlpha Port=1, 0, 1\nMIDI Mapper=0, 1, 0\n");
  Open("Alpha Port", "Gone Device");
  const std::vector<std::string> order = {"MIDI Mapper", "Zeta Synth", "Alpha Port",
                                          "Built-in Synth", "MIDI Recorder"};
  EXPECT_EQ(Listed(0), order) << "the engine's order, not sorted";
  EXPECT_EQ(Listed(1), order);
  EXPECT_EQ(Shown(0), "Alpha Port");
  EXPECT_EQ(Boxes(0), "101");
  EXPECT_EQ(Shown(1), "MIDI Mapper") << "a device no longer listed gives way to the first";
  // The replacement is in the settings as soon as the dialog is open, without waiting for OK.
  EXPECT_STREQ(state_.settings.portName[1], "MIDI Mapper");
  EXPECT_EQ(Boxes(1), "010") << "and the boxes are the first one's";
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "MIDI Outport Setup");
  EXPECT_EQ(dialog_->ResetBox(0, kAll)->text().toStdString(), "All Controllers");
  EXPECT_EQ(qobject_cast<QPushButton*>(dialog_->Control(ID_DIALOG_CANCEL))->text().toStdString(),
            "&Cancel");
  EXPECT_TRUE(dialog_->Control(ID_PORT_MORE)->isEnabled());
}

TEST_F(PortSetupDialogTest, EachSelectionChangeStoresTheBoxesOfTheDeviceLeft) {
  WriteFile("Taktor.ini", "[OutPort]\nZeta Synth=0, 1, 0\n");
  Open("Alpha Port", "MIDI Recorder");
  // Alpha Port has no entry in the file, so its boxes start clear and this click makes them 100.
  // Choosing another device is what writes them.
  Click(0, kGs);
  Choose(0, "Zeta Synth");
  EXPECT_EQ(Ini("OutPort", "Alpha Port"), "1, 0, 0") << "stored as it was left";
  EXPECT_EQ(Boxes(0), "010") << "the chosen device shows its own";
  // Zeta Synth came up as 010 from the file; with ALL added it is stored as "0, 1, 1" when the
  // port moves away.
  Click(0, kAll);
  Choose(0, "Alpha Port");
  EXPECT_EQ(Ini("OutPort", "Zeta Synth"), "0, 1, 1");
  EXPECT_EQ(Boxes(0), "100") << "back to the first device: its boxes as left";
  EXPECT_EQ(Ini("OutPort", "Port A"), "<missing>") << "the port itself waits for OK";
}

TEST_F(PortSetupDialogTest, TwoPortsOnOneDeviceShareItsBoxesUntilTheyPart) {
  Open("Built-in Synth", "Built-in Synth");
  Click(0, kGs);
  EXPECT_EQ(Boxes(1), "100");
  // The tick on port B lands on top of the one made through port A, so 100 becomes 101 on both
  // sides.
  Click(1, kAll);
  EXPECT_EQ(Boxes(0), "101");
  Choose(1, "MIDI Recorder");
  EXPECT_EQ(Boxes(1), "000");
  // Port A still holds 101 from the shared time, so GM completes it to 111, while port B now shows
  // the recorder's own boxes.
  Click(0, kGm);
  EXPECT_EQ(Boxes(0), "111");
  EXPECT_EQ(Boxes(1), "000") << "on two devices the boxes are apart again";
}

TEST_F(PortSetupDialogTest, OkStoresThePortsTheirCopiesAndEveryChoice) {
  Open("MIDI Mapper", "MIDI Mapper");
  Choose(0, "MIDI Recorder");
  Click(0, kGs);
  Choose(1, "Zeta Synth");
  Click(1, kGm);
  Click(1, kAll);
  Press(ID_DIALOG_OK);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Ini("OutPort", "Port A"), "MIDI Recorder");
  EXPECT_EQ(Ini("OutPort", "Port B"), "Zeta Synth");
  // The ports are stored a second time in the Taktor section, port A under the MPU keys and port B
  // under the RS-MIDI keys, in the same "GS, GM, ALL" form.
  EXPECT_EQ(Ini("Taktor", "Out-Port MPU"), "MIDI Recorder");
  EXPECT_EQ(Ini("Taktor", "Send Reset MPU"), "1, 0, 0");
  EXPECT_EQ(Ini("Taktor", "Out-Port RS-MIDI"), "Zeta Synth");
  EXPECT_EQ(Ini("Taktor", "Send Reset RS-MIDI"), "0, 1, 1");
  EXPECT_EQ(Ini("OutPort", "MIDI Recorder"), "1, 0, 0");
  EXPECT_EQ(Ini("OutPort", "Zeta Synth"), "0, 1, 1");
  EXPECT_STREQ(state_.settings.portName[0], "MIDI Recorder");
  EXPECT_STREQ(state_.settings.portName[1], "Zeta Synth");
  // In memory the three digits become one word of flag bits, so "0, 1, 1" is the GM bit joined
  // with the all-controllers bit.
  EXPECT_EQ(state_.settings.portResetFlags[0], static_cast<uint32_t>(RESET_GS));
  EXPECT_EQ(state_.settings.portResetFlags[1],
            static_cast<uint32_t>(RESET_GM | RESET_ALL_CONTROLLERS));
}

TEST_F(PortSetupDialogTest, CancelKeepsThePortsAndStoresTheChoicesTheCloseBoxNothing) {
  Open("Alpha Port", "Alpha Port");
  Choose(0, "Zeta Synth");
  Click(0, kGm);
  QTest::keyClick(dialog_.get(), Qt::Key_Escape);
  EXPECT_FALSE(dialog_->isVisible()) << "Escape is Cancel";
  EXPECT_STREQ(state_.settings.portName[0], "Alpha Port");
  EXPECT_EQ(state_.settings.portResetFlags[0], 0u);
  EXPECT_EQ(Ini("OutPort", "Port A"), "<missing>");
  // Zeta Synth was still selected at Cancel and is stored by it. Alpha Port was left earlier with
  // clear boxes, hence its zeros.
  EXPECT_EQ(Ini("OutPort", "Zeta Synth"), "0, 1, 0");
  EXPECT_EQ(Ini("OutPort", "Alpha Port"), "0, 0, 0");

  const std::string before = Ini("OutPort", "Zeta Synth");
  Open("Alpha Port", "Alpha Port");
  // This tick would make the entry "0, 0, 1" if closing the window stored choices as Cancel does.
  Click(0, kAll);
  dialog_->close();
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Ini("OutPort", "Alpha Port"), "0, 0, 0") << "the close box stores nothing";
  EXPECT_EQ(Ini("OutPort", "Zeta Synth"), before);
}

TEST_F(PortSetupDialogTest, ADeviceThatWentAwayBeforeOkIsReportedNotReplaced) {
  // Added before Open so that the dialog lists it, as the sixth device.
  engine_.AddDevice(5, "USB Synth");
  Open("USB Synth", "MIDI Recorder");
  Click(0, kGs);
  // The open dialog has already listed the device, so its box still shows the name; the loss comes
  // to light at OK.
  engine_.RemoveDevice("USB Synth");
  Press(ID_DIALOG_OK);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].text.find("'USB Synth' is no longer there"), std::string::npos)
      << messages_[0].text;
  EXPECT_NE(messages_[0].text.find("Port A"), std::string::npos);
  EXPECT_TRUE(dialog_->isVisible()) << "the user chooses again";
  EXPECT_EQ(Ini("OutPort", "Port A"), "<missing>");
  EXPECT_EQ(Ini("OutPort", "USB Synth"), "1, 0, 0") << "its choice is kept for its return";
  EXPECT_EQ(Listed(0).size(), 5u) << "the list as the engine has it now";
  EXPECT_EQ(Shown(1), "MIDI Recorder") << "the port whose device is there keeps it";
  // A second OK with a device that exists goes through, and the message count stays at the one
  // from before.
  Choose(0, "Alpha Port");
  Press(ID_DIALOG_OK);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Ini("OutPort", "Port A"), "Alpha Port");
  EXPECT_EQ(messages_.size(), 1u);
}

TEST_F(PortSetupDialogTest, WithoutDevicesTheListsStayEmptyAndOkStoresEmptyNames) {
  engine_.devices.clear();
  Open("Alpha Port", "Alpha Port");
  EXPECT_EQ(dialog_->DeviceBox(0)->count(), 0);
  Press(ID_DIALOG_OK);
  EXPECT_TRUE(messages_.empty());
  // The key is there with an empty value; had it not been written, the helper would return
  // "<missing>".
  EXPECT_EQ(Ini("OutPort", "Port A"), "");
  EXPECT_STREQ(state_.settings.portName[0], "");
}

TEST_F(PortSetupDialogTest, MoreOpensTheOptionsAndIsGreyedForAnOlderEngine) {
  Open("Alpha Port", "Alpha Port");
  bool optionsSeen = false;
  // Queued before the press because the options dialog runs modally and Press does not return
  // until it closes. The timer fires inside that inner event loop, and its click on Cancel is what
  // lets the test go on.
  QTimer::singleShot(0, [&optionsSeen] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* options = qobject_cast<SequenceOptionDialog*>(top);
          options && options->isVisible()) {
        optionsSeen = options->parentWidget() != nullptr;
        QTest::mouseClick(qobject_cast<QPushButton*>(options->Control(ID_DIALOG_CANCEL)),
                          Qt::LeftButton);
      }
    }
  });
  Press(ID_PORT_MORE);
  EXPECT_TRUE(optionsSeen) << "the options open modal, owned by the port setup";
  EXPECT_TRUE(dialog_->isVisible());

  // Set before the dialog is opened again, so that the new one is built against the older version.
  engine_.apiVersion = 0x0031;
  Open("Alpha Port", "Alpha Port");
  EXPECT_FALSE(dialog_->Control(ID_PORT_MORE)->isEnabled());
}

TEST_F(PortSetupDialogTest, OptionMidiPortOpensTheDialogOnTheEnginesListAsItIsNow) {
  // The list held at this point has five devices; the sixth is added afterwards and can be seen
  // only if the menu item fetches anew.
  FetchDeviceList(state_);  // as at start-up
  engine_.AddDevice(5, "USB Synth");
  MainWindow window(state_);
  QAction* item = window.Menu().Item(IDM_MIDI_PORT);
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  std::vector<std::string> listed;
  // As with the options, the timer has to be waiting before trigger() enters the modal dialog;
  // Escape ends it.
  QTimer::singleShot(0, [&listed] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* ports = qobject_cast<PortSetupDialog*>(top); ports && ports->isVisible()) {
        for (int i = 0; i < ports->DeviceBox(0)->count(); ++i) {
          listed.push_back(ports->DeviceBox(0)->itemText(i).toStdString());
        }
        QTest::keyClick(ports, Qt::Key_Escape);
      }
    }
  });
  item->trigger();
  // Five devices from SetUp and the new one. If the timer found no dialog the list is empty, and
  // stopping here keeps back() from being called on it.
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed.back(), "USB Synth") << "the list is fetched afresh for the dialog";
}

}  // namespace
}  // namespace taktor::window::testing
