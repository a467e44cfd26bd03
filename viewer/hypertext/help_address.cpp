// Help addresses: where the documents are (TESK_URL, TESK_SERVER,
// TESK_DOCROOT, TESK_HELPROOT), the topic table of the user guide and the
// help of the tool dialogs' controls.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "hypertext_internal.h"
#include "notice.h"

namespace {

// The user guide's topics: label, colon, page under TESK_DOCROOT. A label
// may carry the marker "<A NAME=0>", which is not part of it; blanks at
// either end of a label are part of it.
const char *const kTopics[] = {
    "Introduction:vora/VORA_2.htm",
    "Technical details:vora/VORA_3.htm",
    "On-line documentation:vora/VORA_4.htm",
    "Personnel and further information:vora/VORA_5.htm",
    "Viewer:vora/VORA_6.htm",
    "Toolbar:vora/VORA_7.htm",
    "Exploring and using a model:vora/VORA_8.htm",
    "View Manager:vora/VORA_9.htm",
    "Print:vora/vora7.htm",
    "Option Dialog:vora/VORA_11.htm",
    "Scenario Manager:vora/VORA_12.htm",
    "Model Manager:vora/VORA_13.htm",
    "Video Control:vora/VORA_14.htm",
    "TESK's Hypertext Browser:vora/VORA_15.htm",
    "Document Viewing Area:vora/VORA_16.htm",
    "Hypertext Button Bar:vora/VORA_17.htm",
    "File Selector:vora/VORA_18.htm",
    "Designer:vora/VORA_19.htm",
    "Moving and scaling widgets:vora/VORA_20.htm",
    "Adding Widgets:vora/VORA_21.htm",
    "Editing Widgets:vora/VORA_22.htm",
    "Layout Panel:vora/VORA_23.htm",
    "Domain template:vora/VORA_24.htm",
    "Dimension Template:vora/VORA_25.htm",
    "Range Template:vora/VORA_26.htm",
    "Colormap Browser :vora/VORA_27.htm",
    "Copying Attributes:vora/VORA_28.htm",
    "Deleting widgets:vora/VORA_29.htm",
    "Widget Types:vora/VORA_30.htm",
    "Container:vora/VORA_31.htm",
    "Graphs:vora/VORA_32.htm",
    "Valuator widgets:vora/VORA_33.htm",
    "Grid:vora/VORA_34.htm",
    "Map:vora/VORA_35.htm",
    "Hyper Text Mark-up Language:vora/VORA_36.htm",
    "Elements restricted to Head Element:vora/VORA_37.htm",
    "Text Elements:vora/VORA_38.htm",
    "Hyperlinks or Anchors:vora/VORA_39.htm",
    "Headers:vora/VORA_40.htm",
    "Logical Styles:vora/VORA_41.htm",
    "Physical Styles:vora/VORA_42.htm",
    "Lists:vora/VORA_43.htm",
    "Entities:vora/VORA_44.htm",
    "Pictures:vora/VORA_45.htm",
    "<A NAME=0>Macro's:vora/VORA_46.htm",
    "<A NAME=0>Environment Variables:vora/VORA_47.htm",
    "Customize Editor:vora/VORA_48.htm",
    "Customize Hypertext Browser:vora/VORA_49.htm",
    "Environment TESK's Model Viewer:vora/VORA_50.htm",
    "<A NAME=0> Vector Specification Format:vora/VORA_51.htm",
    " Installing TESK:vora/VORA_52.htm",
    "System requirements:vora/VORA_53.htm",
    "Installing TESK's VORA:vora/VORA_54.htm",
    "Installation TESK environment:vora/VORA_55.htm",
};
const int kTopicCount = (int)(sizeof kTopics / sizeof kTopics[0]);
const char kMarker[] = "<A NAME=0>";
const char kUnknownPage[] = "/vora/unknown.html";

// Only an unset variable gives the fallback: one that is set but empty comes back as "", so an
// empty TESK_SERVER drops "localhost/" from the address.
const char *env_or(const char *name, const char *fallback)
{
  const char *v = name ? getenv(name) : nullptr;
  return v ? v : fallback;
}

}  // namespace

int gui_topic_count(void)
{
  return kTopicCount;
}

// The raw entry, with marker and page still in it; gui_topic_page works on the label alone.
const char *gui_topic_entry(int i)
{
  return i >= 0 && i < kTopicCount ? kTopics[i] : nullptr;
}

// The match is by case-sensitive prefix and the first hit in table order wins: "View" gives
// vora/VORA_6.htm, since "Viewer" stands before "View Manager". An empty topic matches the first
// entry; a null one gets the unknown page.
const char *gui_topic_page(const char *topic)
{
  if (!topic) return kUnknownPage;
  size_t n = strlen(topic);
  for (const char *entry : kTopics) {
    const char *label = entry;
    // Only the marker is skipped. A blank after it stays, so " Vector Specification Format" is
    // found only by a topic that starts with that blank.
    if (strncmp(label, kMarker, sizeof kMarker - 1) == 0) label += sizeof kMarker - 1;
    // Every table entry must hold a colon, and a label none of its own: the result is used
    // unchecked.
    const char *colon = strchr(label, ':');
    // The length test keeps the match inside the label. Without it "Viewer:vora" would match by
    // running on into the page.
    if ((size_t)(colon - label) >= n && strncmp(label, topic, n) == 0) return colon + 1;
  }
  return kUnknownPage;
}

int gui_make_address(char *buf, unsigned long size, const char *root_env, const char *doc,
                     const char *anchor)
{
  if (!buf || size == 0) return 0;
  std::string root = env_or(root_env, "/");
  for (char &c : root)
    if (c == '\\') c = '/';
  std::string address = std::string(env_or("TESK_URL", "file://")) +
                        env_or("TESK_SERVER", "localhost/") + root + "/" +
                        (doc ? doc : "unknown.htm");
  if (anchor) address += std::string("#") + anchor;
  snprintf(buf, size, "%s", address.c_str());
  // On failure buf still holds the cut address, so callers must test the result before using it.
  // The terminating zero needs room too, hence "less than size".
  return address.size() <= HT_ADDRESS_MAX && address.size() < size;
}

void gui_show_document(const char *root_env, const char *doc, const char *anchor)
{
  // Sized so that the buffer and the address limit run out at the same length.
  char address[HT_ADDRESS_MAX + 1];
  if (!gui_make_address(address, sizeof address, root_env, doc, anchor)) {
    gui_report("Error: the help address of %s is longer than %d characters\n", doc ? doc : "",
           HT_ADDRESS_MAX);
    return;
  }
  gui_open_address(address);
}

void gui_control_help(const char *help_topic)
{
  if (!ht_browser_chosen() || !help_topic) return;
  // The first slash splits the key: "Viewer/zoom" opens vora/VORA_6.htm at "#zoom", and later
  // slashes stay in the anchor. A key without a slash becomes the anchor of the unknown page.
  const char *slash = strchr(help_topic, '/');
  if (!slash) {
    gui_show_document("TESK_DOCROOT", kUnknownPage, help_topic);
    return;
  }
  std::string topic(help_topic, (size_t)(slash - help_topic));
  gui_show_document("TESK_DOCROOT", gui_topic_page(topic.c_str()), slash + 1);
}

// The help data must be null or a zero-terminated key that lives as long as the control can ask
// for help.
void gui_dialog_help_proc(G_UI_object, void *help_data)
{
  gui_control_help((const char *)help_data);
}
