// The help texts of kelvane: the overview, each command's full help and the manual page,
// all made from the commands' own registrations so that they never disagree.
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command.h"

namespace kelv::cli {
namespace {

// Lays out the help of the commands for a terminal of 80 columns and as a roff manual page.
// CommandText makes one command's text from its registration, and both PrintCommandHelp and
// ManualPage use it, the latter passing it through RoffBlock. Wrap breaks a single run of words,
// while Refill works on text that already has lines and calls Wrap just for the parts that are too
// wide. The fixed blocks below are written with their own line breaks and go out without wrapping.
constexpr size_t kColumns = 80;

constexpr const char* kCommonOptions =
    "Every command also takes:\n"
    "  -h, --help      show the command's help instead of running it\n"
    "  -q, --quiet     say nothing when the work is done (errors are still shown)\n"
    "  --progress      show progress on standard error even when it is not a terminal\n"
    "  --no-progress   never show progress (the default shows it on a terminal)\n"
    "  --OPTION=VALUE  the same as --OPTION VALUE\n"
    "  --              what follows is not an option, even when it starts with '-'\n";

constexpr const char* kEnvironment =
    "Plug-ins are found through the registry: $KELVANE_REGISTRY, else\n"
    "$XDG_CONFIG_HOME/kelvane/registry.db (~/.config/kelvane/registry.db). When\n"
    "nothing is registered, or the registered module has gone, the module beside\n"
    "kelvane is registered.\n";

constexpr const char* kExitStatus =
    "Exit status: 0 on success, 1 on failure, 2 for a missing command; a command stopped\n"
    "by SIGINT, SIGTERM or SIGHUP ends with 128 plus the signal's number (130, 143, 129)\n"
    "and leaves no partly written file; an existing output stays as it was.\n";

// Escapes a line for the manual page: backslashes, and a leading '.' or '\''.
std::string Roff(const std::string& line) {
  std::string out;
  for (char c : line) {
    // A backslash starts an escape in roff, so it is written as \e. A bare '-' may be set as a
    // typographic hyphen; \- keeps options such as --quiet fit for copying.
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // Roff would take such a line as a request and not print it. The zero-width \& in front makes it
  // text: .kvd becomes \&.kvd.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

std::string RoffBlock(const std::string& text) {
  // No-fill mode keeps the line breaks and columns of the text, which roff would otherwise join
  // into paragraphs; .fi turns filling on again for what follows.
  std::string out = ".nf\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts as a line, and a final newline adds no empty one.
    if (end == std::string::npos) end = text.size();
    out += Roff(text.substr(start, end - start)) + "\n";
    start = end + 1;
  }
  return out + ".fi\n";
}

// Where a line's text continues on the next: after the option column of "  --opt  text"
// lines, else at the line's own indent.
size_t HangOf(const std::string& line) {
  // In "  -q, --quiet     say nothing" the lead is 2, the first double space is at 13 and the text
  // starts at 18, so 18 is returned. An option with no text after it falls back to its lead.
  const size_t lead = line.find_first_not_of(' ');
  if (lead == std::string::npos) return 0;
  const size_t gap = line.find("  ", lead);
  if (line[lead] == '-' && gap != std::string::npos) {
    const size_t text = line.find_first_not_of(' ', gap);
    if (text != std::string::npos) return text;
  }
  return lead;
}

// Refills the paragraphs and option entries that have a line wider than width; the rest
// keeps the layout it was written with.
std::string Refill(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < lines.size();) {
    const size_t lead = lines[i].find_first_not_of(' ');
    const size_t hang = HangOf(lines[i]);
    size_t next = i + 1;
    // Gathers the lines that continue line i: those indented exactly to its hang. In a plain
    // paragraph, where hang equals lead, an option line with its own text column also ends the
    // group, so that it is not drawn into the paragraph. A blank line forms a group of its own.
    while (lead != std::string::npos && next < lines.size() && !lines[next].empty() &&
           lines[next].find_first_not_of(' ') == hang &&
           (hang > lead || HangOf(lines[next]) == hang)) {
      ++next;
    }
    bool wide = false;
    // One line that is too wide refills the whole group, as its overflow has to run on into the
    // lines after it.
    for (size_t k = i; k < next; ++k) wide = wide || lines[k].size() > width;
    if (!wide || lead == std::string::npos) {
      for (size_t k = i; k < next; ++k) out += lines[k] + "\n";
    } else {
      // The first line's own spacing before its text stays; the words wrap after it.
      std::string words = lines[i].substr(hang);
      for (size_t k = i + 1; k < next; ++k) words += " " + lines[k].substr(hang);
      out += lines[i].substr(0, hang);
      // Wrap gets the width left beside the hang, and the loop puts the hang back after each
      // break: with 80 columns and a hang of 18, 62 remain for words. Runs of spaces between the
      // words shrink to one.
      for (char c : Wrap(words, width - hang, 0)) {
        out += c;
        if (c == '\n') out += std::string(hang, ' ');
      }
      out += "\n";
    }
    i = next;
  }
  // Each line was written with a newline, so the last one is taken off when the text had none.
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

std::string CommandText(const CommandInfo& command) {
  // The 15 taken off is the length of "usage: kelvane ", which stands before the wrapped part on
  // the first line.
  std::string text = "usage: kelvane " + Wrap(command.usage, kColumns - 15, 4) + "\n\n";
  std::string help = command.help;
  if (!help.empty()) help[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(help[0])));
  text += Wrap(help + ".", kColumns, 0) + "\n";
  if (command.manual) {
    std::string manual = command.manual;
    // A text that begins with its own usage line drops it for the one above.
    if (manual.rfind("usage:", 0) == 0 && manual.find("\n\n") != std::string::npos)
      manual.erase(0, manual.find("\n\n") + 2);
    text += "\n" + Refill(manual, kColumns);
  }
  return text;
}

}  // namespace

// Breaks at spaces so that lines stay within width, where the indent of later lines counts as part
// of it. Wrap("aa bb cc", 5, 2) keeps "aa bb", exactly 5 wide, and puts "cc" on a second line
// after two spaces. A word longer than the width is not split, and the result has no newline at
// its end.
std::string Wrap(const std::string& text, size_t width, size_t indent) {
  std::string out;
  size_t column = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (column > 0 && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

void PrintOverview(std::FILE* out) {
  std::fputs("usage: kelvane COMMAND [ARGS]   (kelvane help COMMAND tells more)\n\ncommands:\n",
             out);
  for (const CommandInfo& command : Commands()) {
    std::string help = command.help;
    // The overview keeps the first clause; the command's own help has the rest.
    if (size_t paren = help.find(" ("); paren != std::string::npos) help.resize(paren);
    // Two spaces, the name padded to 11 and one space make the 14 columns where the help begins
    // and later lines are indented to.
    std::fprintf(out, "  %-11s %s\n", command.name, Wrap(help, kColumns - 14, 14).c_str());
  }
  std::fprintf(out, "  %-11s %s\n", "help", "the full help of a command: kelvane help COMMAND");
  std::fprintf(out, "  %-11s %s\n\n", "--version", "the version of kelvane");
  std::fputs(kCommonOptions, out);
  std::fputs("\n", out);
  std::fputs(kEnvironment, out);
}

void PrintCommandHelp(std::FILE* out, const CommandInfo& command) {
  std::fputs(CommandText(command).c_str(), out);
  std::fputs("\n", out);
  std::fputs(kCommonOptions, out);
}

void PrintManualPage(std::FILE* out, const char* version) {
  std::fputs(ManualPage(version).c_str(), out);
}

std::string ManualPage(const char* version) {
  // The version must not be null, and a double quote in it would end the quoted .TH argument
  // early.
  std::string page =
      std::string(".TH KELVANE 1 \"\" \"kelvane ") + version + "\" \"User Commands\"\n";
  page += ".SH NAME\nkelvane \\- run, inspect and convert with the plug-in module\n";
  page += ".SH SYNOPSIS\n.B kelvane\n.I COMMAND\n[\n.I ARGS\n]\n";
  page += ".SH OPTIONS\n" + RoffBlock(kCommonOptions);
  page += ".SH COMMANDS\n";
  for (const CommandInfo& command : Commands()) {
    page += std::string(".SS ") + command.name + "\n" + RoffBlock(CommandText(command));
  }
  page += ".SH ENVIRONMENT\n" + RoffBlock(kEnvironment);
  page += ".SH EXIT STATUS\n" + RoffBlock(kExitStatus);
  return page;
}

}  // namespace kelv::cli
