/*
 * Opens the launcher's options window with real wxWidgets controls and checks what it shows, what
 * it saves and how it ends. The fixture writes an options file first; each test then builds the
 * frame inside run_with_toolkit_in_child and must get status 0 back. Controls are found by type
 * and by their place in creation order, so reordering them in the window shifts the indexes used
 * here. Tests that change controls read the result afterwards through saved_option, outside the
 * child lambda.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <clocale>
#include <fstream>
#include <set>

#include "folders.h"
#include "launcher_fixture.h"
#include "log_capture.h"
#include "shell_flags.h"
#include "starter_app.h"
#include "starter_setoptions.h"
#include "toolkit_child.h"
#include "util/filesys.h"

namespace {

// Every window of type T under `top`, in the order they were created.
template <typename T>
void collect(wxWindow* top, std::vector<T*>& found) {
  // Depth first: a match is stored before its own children are searched, so the controls of one
  // notebook page come out together and ahead of the next page's. The top window itself is not
  // tested, and a class derived from T counts as a match.
  for (wxWindow* child : top->GetChildren()) {
    if (T* match = dynamic_cast<T*>(child)) found.push_back(match);
    collect(child, found);
  }
}

template <typename T>
std::vector<T*> all_of(wxWindow* top) {
  std::vector<T*> found;
  collect(top, found);
  return found;
}

std::vector<std::string> entries_of(wxChoice* choice) {
  std::vector<std::string> out;
  for (const wxString& s : choice->GetStrings()) out.push_back(s.ToStdString());
  return out;
}

std::vector<std::string> labels_of(const std::vector<wxStaticText*>& texts) {
  std::vector<std::string> out;
  for (wxStaticText* t : texts) out.push_back(t->GetLabel().ToStdString());
  return out;
}

// The frame as the launcher shows it: made by the application's OnInit.
starter::setoptions* open_frame(const std::vector<display_mode>& modes) {
  starter_app* app = dynamic_cast<starter_app*>(wxTheApp);
  if (!app) return nullptr;
  // The modes must be in place before OnInit, because that call builds the frame and its
  // resolution list.
  app->display_modes = modes;
  app->OnInit();
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* frame = dynamic_cast<starter::setoptions*>(window)) return frame;
  return nullptr;
}

// Runs the button's handlers directly and returns when they are done, so the click itself needs no
// event loop. A missing button fails the test but returns only from here: the caller's next lines
// still run.
void click(wxWindow* frame, int id) {
  wxWindow* button = frame->FindWindow(id);
  ASSERT_NE(button, nullptr);
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(event);
}

// Runs the toolkit's loop until `done` holds, for at most two seconds: GTK lays
// windows out from its loop.
template <typename F>
bool settle(F&& done) {
  // 200 rounds with a 10 ms pause make the two seconds; time spent in Yield comes on top. The
  // condition is tested before the pause, so a state that already holds costs one pass.
  for (int i = 0; i < 200; ++i) {
    wxTheApp->Yield(true);
    if (done()) return true;
    wxMilliSleep(10);
  }
  return false;
}

// The pages whose tabs show, from a scan along the notebook's tab row.
std::set<int> tabs_shown(wxNotebook* book) {
  std::set<int> shown;
  // Rows 2, 6, 10 up to 38 are probed at each x, so the exact height of the tabs need not be
  // known. A tab is hit many times, but the set keeps its page index once; points off the tabs
  // give wxNOT_FOUND.
  for (int y = 2; y < 40; y += 4)
    for (int x = 0; x < book->GetSize().x; ++x) {
      int page = book->HitTest(wxPoint(x, y));
      if (page != wxNOT_FOUND) shown.insert(page);
    }
  return shown;
}

const std::vector<display_mode> modes{{1920, 1080, 32}, {1280, 1024, 32}, {800, 600, 16}};

class SetoptionsFrame : public LauncherFixture {
 protected:
  void SetUp() override {
    LauncherFixture::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked about here
    // before more files are written.
    if (IsSkipped()) return;
    std::ofstream(data_ + "duskwend_i.glob") << "x";
    // Several values do not match a control's own form: 1280X1024 with a capital X, a lock of 30.9
    // frames that has to select the 30 FPS entry, a volume of 1.5 beyond the slider's range, and
    // duskwend in lower case.
    use_options_file(
        "screen_res=1280X1024\nfullscreen_flag=0\nmusic_flag=1\nmusic_volume=0.337\nsound_flag=0\nsound_volume=1.5\n"
        "fps_lock=30.9\nvsync_type=1\nnoshadows_flag=1\nkeyboard_layout_type=azerty\ndisable_mouse_movement=1\n"
        "disable_key_toggle=0\nenable_quickdraw=1\nplayer_invincible=1\nexpansion_name=duskwend\ncur_saveslot=2\n");
  }
};

TEST_F(SetoptionsFrame, ShowsThePagesAndTheOptionsOfTheFile) {
  int status = run_with_toolkit_in_child([&] {
    starter::setoptions* frame = open_frame(modes);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "Marrowvale - Setup Options");
    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(frame->GetSize(), wxSize(400, 500));
    // Half of 400 by 500 is 200 by 250, so these sums are the frame's centre. On a 1920x1080
    // screen at the origin they must come to 960 and 540, which puts the corner at 760, 290; 2
    // pixels of difference are allowed.
    wxRect screen = wxDisplay(frame).GetGeometry();
    EXPECT_NEAR(frame->GetRect().GetLeft() + 200, screen.GetLeft() + screen.GetWidth() / 2, 2);
    EXPECT_NEAR(frame->GetRect().GetTop() + 250, screen.GetTop() + screen.GetHeight() / 2, 2);

    std::vector<wxNotebook*> books = all_of<wxNotebook>(frame);
    ASSERT_EQ(books.size(), 1u);
    wxNotebook* book = books[0];
    const std::vector<std::pair<std::string, std::vector<std::string>>> pages{
        {"Options", {"Video Settings", "Audio Settings"}},
        {"Graphics", {"Framerate Options", "Compatibility Options"}},
        {"Tweaks", {"Control Options", "Accessibility Options"}},
        {"DLC", {"Installed Expansions"}},
        {"Saves", {"Saved Game Files", user_base_}},
    };
    ASSERT_EQ(book->GetPageCount(), pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
      EXPECT_EQ(book->GetPageText(i).ToStdString(), pages[i].first);
      EXPECT_EQ(labels_of(all_of<wxStaticText>(book->GetPage(i))), pages[i].second) << pages[i].first;
    }

    std::vector<wxChoice*> choices = all_of<wxChoice>(frame);
    ASSERT_EQ(choices.size(), 5u);
    EXPECT_EQ(entries_of(choices[0]), (std::vector<std::string>{"Auto", "1920x1080", "1280x1024"}));
    EXPECT_EQ(choices[0]->GetSelection(), 2);
    EXPECT_EQ(entries_of(choices[1]), (std::vector<std::string>{"FPS Unlocked", "Lock to 20 FPS", "Lock to 30 FPS",
                                                                "Lock to 40 FPS", "Lock to 50 FPS"}));
    EXPECT_EQ(choices[1]->GetSelection(), 2);
    EXPECT_EQ(entries_of(choices[2]),
              (std::vector<std::string>{"VSYNC Normal", "VSYNC Smooth (late-frame tearing)", "VSYNC Disabled"}));
    EXPECT_EQ(choices[2]->GetSelection(), 1);
    EXPECT_EQ(entries_of(choices[3]), (std::vector<std::string>{"QWERTY Keyboard (default)", "AZERTY Keyboard"}));
    EXPECT_EQ(choices[3]->GetSelection(), 1);
    EXPECT_EQ(entries_of(choices[4]), (std::vector<std::string>{"None", "Duskwend"}));
    EXPECT_EQ(choices[4]->GetSelection(), 1);

    const std::vector<std::pair<std::string, bool>> checks{
        {"Full Screen", false},
        {"Play Music", true},
        {"Play Sound Effects", false},
        {"Disable Shadows (pick if game runs slowly)", true},
        {"Disable Mouse Movement", true},
        {"Hold Key (vs. Toggle Key) to Draw", false},
        {"Quickdraw on Key Down (vs. Key Up)", true},
        {"Player Invincible (experimental feature)", true},
    };
    std::vector<wxCheckBox*> boxes = all_of<wxCheckBox>(frame);
    ASSERT_EQ(boxes.size(), checks.size());
    for (size_t i = 0; i < checks.size(); ++i) {
      EXPECT_EQ(boxes[i]->GetLabel().ToStdString(), checks[i].first);
      EXPECT_EQ(boxes[i]->GetValue(), checks[i].second) << checks[i].first;
    }

    std::vector<wxSlider*> sliders = all_of<wxSlider>(frame);
    ASSERT_EQ(sliders.size(), 2u);
    // 0.337 times 100 is 33.7, shown as 33 and not rounded up to 34; 1.5 would be 150 and is held
    // at the slider's maximum of 100.
    EXPECT_EQ(sliders[0]->GetValue(), 33);
    EXPECT_EQ(sliders[1]->GetValue(), 100);
    EXPECT_EQ(sliders[0]->GetMin(), 0);
    EXPECT_EQ(sliders[0]->GetMax(), 100);

    EXPECT_EQ(frame->FindWindow(starter::play_button_id)->GetLabel(), "Play");
    EXPECT_EQ(frame->FindWindow(starter::show_in_folder_button_id)->GetLabel(), "Show In Folder...");
    EXPECT_NE(frame->FindWindowByLabel("v1.7"), nullptr);
    frame->Destroy();
  });
  EXPECT_EQ(status, 0);
}

// At the default size every tab shows, and the Saves page shows a long folder
// with blanks, an "&" and an unbroken run whole, selectable for copying.
TEST_F(SetoptionsFrame, EveryTabAndTheWholeFolderShowAtTheDefaultSize) {
  const std::string folder =
      root_ + "/home/Saves & Games_of mine/" + std::string(70, 'x') + "/a rather long folder name/.marrowvale/";
  int status = run_with_toolkit_in_child([&] {
    user_folder_base = folder;
    starter::setoptions* frame = open_frame(modes);
    ASSERT_NE(frame, nullptr);
    wxNotebook* book = all_of<wxNotebook>(frame)[0];
    EXPECT_TRUE(settle([&] { return tabs_shown(book).size() == 5; }))
        << "tabs shown: " << tabs_shown(book).size() << " of 5";

    book->SetSelection(4);
    auto* text = dynamic_cast<wxStaticText*>(frame->FindWindow(starter::saves_folder_text_id));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetLabelText().ToStdString(), folder);
    GtkLabel* label = GTK_LABEL(text->GetHandle());
    PangoLayout* layout = gtk_label_get_layout(label);
    // The text must have wrapped before anything is measured: the sizes below mean nothing while
    // it is still one long line.
    EXPECT_TRUE(settle([&] { return pango_layout_get_line_count(layout) > 2; })) << "the folder wraps";
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    EXPECT_LE(width, text->GetSize().x);
    EXPECT_LE(height, text->GetSize().y);
    EXPECT_LE(text->GetRect().GetBottom(), book->GetPage(4)->GetClientSize().y);
    // The label's own text equals the folder, so the wrapping adds no line breaks or other
    // characters that a copy would pick up.
    EXPECT_STREQ(gtk_label_get_text(label), folder.c_str());
    EXPECT_TRUE(gtk_label_get_selectable(label));
    frame->Destroy();
  });
  EXPECT_EQ(status, 0);
}

TEST_F(SetoptionsFrame, PlaySavesTheControlsAndEndsTheLoop) {
  // German numbers use a decimal comma, so 0.25 would print as 0,25 if saving followed the locale.
  // When the locale is not installed, setlocale returns null and changes nothing, and the test
  // still runs.
  bool decimal_comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  int status = run_with_toolkit_in_child([&] {
    starter::setoptions* frame = open_frame(modes);
    ASSERT_NE(frame, nullptr);
    all_of<wxCheckBox>(frame)[0]->SetValue(true);  // Full Screen
    all_of<wxSlider>(frame)[0]->SetValue(25);
    all_of<wxChoice>(frame)[1]->SetSelection(4);  // Lock to 50 FPS
    all_of<wxChoice>(frame)[3]->SetSelection(0);  // QWERTY
    click(frame, starter::play_button_id);
    wxTheApp->OnRun();  // ends once the frame is gone
    EXPECT_TRUE(wxTopLevelWindows.empty());
    EXPECT_FALSE(quit_flag);
  });
  EXPECT_EQ(status, 0);
  std::setlocale(LC_NUMERIC, "C");
  if (!decimal_comma) std::printf("no German locale here: numbers checked in the C locale only\n");
  EXPECT_EQ(saved_option("fullscreen_flag"), "1");
  // Slider position 25 becomes 0.2500. The sound slider was not moved, yet 1.5 comes back as
  // 1.0000 because the control could hold no more than 100.
  EXPECT_EQ(saved_option("music_volume"), "0.2500");
  EXPECT_EQ(saved_option("sound_volume"), "1.0000");
  EXPECT_EQ(saved_option("fps_lock"), "50.000");
  EXPECT_EQ(saved_option("keyboard_layout_type"), "qwerty");
  // Untouched choices are written back in the control's form, here with a small x and below with a
  // capital in Duskwend. The save slot has no control among those checked above and must survive
  // the save.
  EXPECT_EQ(saved_option("screen_res"), "1280x1024");
  EXPECT_EQ(saved_option("vsync_type"), "1");
  EXPECT_EQ(saved_option("expansion_name"), "Duskwend");
  EXPECT_EQ(saved_option("cur_saveslot"), "2");
}

TEST_F(SetoptionsFrame, ClosingKeepsTheChangesAndAsksToQuit) {
  int status = run_with_toolkit_in_child([&] {
    starter::setoptions* frame = open_frame(modes);
    ASSERT_NE(frame, nullptr);
    all_of<wxCheckBox>(frame)[0]->SetValue(true);
    // Unlike Destroy, Close sends the close event, and the changes must be saved and quit_flag set
    // on that path.
    frame->Close();
    wxTheApp->OnRun();
    EXPECT_TRUE(wxTopLevelWindows.empty());
    EXPECT_TRUE(quit_flag);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(saved_option("fullscreen_flag"), "1");
}

TEST_F(SetoptionsFrame, ShowInFolderStartsTheOpenerWithTheFolderWhole) {
  std::string bin = root_ + "/bin/";
  mkdir_recurse(bin);
  // This opener appends its argument count and then each argument, each followed by a bar, as
  // printf repeats its format for all of them. A folder passed whole gives a count of 1; one split
  // at its blanks would give more.
  std::ofstream(bin + "xdg-open") << "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" >> \"" << root_ << "/opened.txt\"\n";
  chmod((bin + "xdg-open").c_str(), 0755);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";

  // In a shell the semicolon would end the command and both touch calls would make files; passed
  // as one argument, the name is plain text.
  std::string tricky = root_ + "/my saves; touch " + root_ + "/pwned $(touch " + root_ + "/pwned2)/";
  std::string log;
  int status = run_with_toolkit_in_child([&] {
    starter::setoptions* frame = open_frame(modes);
    ASSERT_NE(frame, nullptr);
    setenv("PATH", bin.c_str(), 1);
    user_folder_base = tricky;
    click(frame, starter::show_in_folder_button_id);
    // An empty folder base must open the working folder, given as a single dot.
    user_folder_base = "";
    click(frame, starter::show_in_folder_button_id);
    // The window stays open.
    EXPECT_TRUE(frame->IsShown());
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));

    setenv("PATH", root_.c_str(), 1);  // no opener there
    log_capture captured;
    click(frame, starter::show_in_folder_button_id);
    std::string out = captured.text();
    EXPECT_EQ(out,
              "! setoptions show in folder warning: could not run xdg-open for ``.'': No such file or "
              "directory\n");
    frame->Destroy();
  });
  EXPECT_EQ(status, 0);
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_EQ(read_file_into_string(root_ + "/opened.txt"), "1|" + tricky + "|1|.|");
  EXPECT_FALSE(path_exists(root_ + "/pwned"));
  EXPECT_FALSE(path_exists(root_ + "/pwned2"));
}

}  // namespace
