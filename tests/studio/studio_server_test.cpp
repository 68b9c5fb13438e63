// The studio's requests without the HTTP layer: refusals, sessions, errors for requests
// in the wrong order or about unknown things, and a whole edit through the host code.
#include "host/studio/studio_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>
#include <tuple>

#include "host/import_driver.h"
#include "host/plugin_catalog.h"

namespace kelv::host::studio {
namespace {

// Drives the studio by calling Studio::Handle directly, with requests built by Send. A typical
// test opens a session, gives it a picture with /api/new, picks a plug-in with /api/choose and
// then draws, applies or saves. Apply, save and open answer as soon as their job is accepted, so
// the test calls WaitForJob before it looks at the result. The session name ties these requests
// together, and the replies are checked by status and by pieces of their JSON text.
constexpr int kPort = 43210;
const std::string kToken = "00112233445566778899aabbccddeeff";

class MapFields final : public Fields {
 public:
  explicit MapFields(std::map<std::string, std::string> values) : values_(std::move(values)) {}
  bool Has(const std::string& name) const override { return values_.count(name) != 0; }
  // An absent field reads as an empty string; Has is what tells it from a field that was sent
  // empty.
  std::string Get(const std::string& name) const override {
    auto it = values_.find(name);
    return it == values_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

// The plug-in module is registered once for the whole suite, while GoogleTest builds a new fixture
// for each test, so sessions do not carry over from one test to the next.
class StudioServer : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(RegisterModule(KELV_MODULE_PATH).ok); }

  Reply Send(const std::string& method, const std::string& path,
             std::map<std::string, std::string> fields = {}, const std::string& host = "",
             const std::string& token = kToken) {
    MapFields f(std::move(fields));
    // The request points at the local f, which lives until Handle has returned its reply.
    Request request{method, path, host.empty() ? "127.0.0.1:" + std::to_string(kPort) : host, token,
                    &f};
    return studio_.Handle(request);
  }

  // A JSON string field of a reply, found by its key (the replies are flat enough).
  static std::string Field(const Reply& reply, const std::string& key) {
    const std::string marker = "\"" + key + "\":\"";
    const size_t at = reply.body.find(marker);
    if (at == std::string::npos) return {};
    const size_t from = at + marker.size();
    // The value ends at the next quote, so this suits values without escaped quotes. For
    // {"state":"done"} the marker ends just before the d, and the four letters up to the quote are
    // returned.
    return reply.body.substr(from, reply.body.find('"', from) - from);
  }

  // EXPECT is used because GoogleTest's ASSERT macros work only in functions that return void.
  // After a failure the name is likely empty, and the later requests fail too.
  std::string NewSession() {
    Reply reply = Send("POST", "/api/session");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return Field(reply, "session");
  }

  // Waits for the session's job to end and returns its state.
  std::string WaitForJob(const std::string& session) {
    // 2000 rounds of 5 ms give a job at least ten seconds. After that the answer is still
    // "running", so the caller's comparison fails instead of the test hanging. A reply without a
    // state gives an empty string and ends the wait as well.
    for (int i = 0; i < 2000; ++i) {
      const std::string state = Field(Send("GET", "/api/job", {{"session", session}}), "state");
      if (state != "running") return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return "running";
  }

  Studio studio_{kToken, kPort, ""};
};

TEST_F(StudioServer, RefusesRequestsWithoutTheTokenOrForAnotherHost) {
  struct Case {
    const char* what;
    std::string host;
    std::string token;
  };
  // Each case has one thing wrong: an empty host is replaced by the right one, and the cases with
  // a wrong host carry the right token.
  const Case cases[] = {
      {"no token", "", ""},
      {"another token", "", "ffeeddccbbaa99887766554433221100"},
      {"a token cut short", "", kToken.substr(0, 31)},
      {"a foreign host", "evil.example:" + std::to_string(kPort), kToken},
      {"another port", "127.0.0.1:" + std::to_string(kPort + 1), kToken},
  };
  for (const Case& c : cases) {
    // The page and its script are refused like the API paths, so the check comes before the choice
    // of what to serve.
    for (const char* path : {"/", "/api/plugins", "/api/session", "/studio.js"}) {
      const Reply reply = Send("GET", path, {}, c.host, c.token);
      EXPECT_EQ(reply.status, 403) << c.what << " " << path;
      EXPECT_NE(reply.body.find("\"error\":\"refused"), std::string::npos) << reply.body;
    }
  }
  EXPECT_EQ(Send("GET", "/", {}, "localhost:" + std::to_string(kPort)).status, 200);
}

TEST_F(StudioServer, ThePageCarriesItsTokenToItsScripts) {
  const Reply page = Send("GET", "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.contentType.rfind("text/html", 0), 0u);
  // The script needs the token as much as the page does, so the page has to put it into the
  // script's address.
  EXPECT_NE(page.body.find("studio.js?token=" + kToken), std::string::npos);
  // The placeholder must be gone from the served page.
  EXPECT_EQ(page.body.find("{{TOKEN}}"), std::string::npos);
  EXPECT_EQ(Send("GET", "/studio.js").status, 200);
  EXPECT_EQ(Send("GET", "/nothing.js").status, 404);
}

TEST_F(StudioServer, WrongRequestsAnswerWithAClearErrorAndTheServerGoesOn) {
  const std::string session = NewSession();
  struct Case {
    const char* method;
    const char* path;
    std::map<std::string, std::string> fields;
    int status;
    const char* says;
  };
  // The statuses fall into three groups: 404 for something unknown, 409 for a request that comes
  // too early or has nothing to act on, and 400 for a field with a bad value. Both /api/new cases
  // are refused, so the session still has no picture when the later cases run.
  const Case cases[] = {
      {"GET", "/api/document", {{"session", "nosuch"}}, 404, "unknown session"},
      {"GET", "/api/document", {}, 404, "names no session"},
      {"POST", "/api/nothing", {{"session", session}}, 404, "no operation"},
      {"POST", "/api/tool", {{"session", session}, {"kind", "down"}}, 409, "no picture"},
      {"POST", "/api/apply", {{"session", session}}, 409, "no picture"},
      {"POST",
       "/api/new",
       {{"session", session}, {"width", "0"}, {"height", "5"}},
       400,
       "1 to 16384"},
      {"POST",
       "/api/new",
       {{"session", session}, {"width", "x"}, {"height", "5"}},
       400,
       "whole number"},
      {"POST", "/api/choose", {{"session", session}, {"clsid", "{nothing}"}}, 404, "no plug-in"},
      {"POST", "/api/undo", {{"session", session}}, 409, "nothing to undo"},
      {"POST", "/api/cancel", {{"session", session}}, 409, "no job"},
      {"POST", "/api/page/input", {{"session", session}, {"kind", "down"}}, 409, "no option page"},
  };
  // The cases share one session, so a refusal that damaged it would show up in the cases after it
  // or in the requests below.
  for (const Case& c : cases) {
    const Reply reply = Send(c.method, c.path, c.fields);
    EXPECT_EQ(reply.status, c.status) << c.path << ": " << reply.body;
    EXPECT_NE(reply.body.find(c.says), std::string::npos) << c.path << ": " << reply.body;
    EXPECT_EQ(reply.contentType, "application/json");
  }
  // Out of order with a picture and a tool: a button-up before any down.
  ASSERT_EQ(
      Send("POST", "/api/new", {{"session", session}, {"width", "8"}, {"height", "8"}}).status,
      200);
  PluginDescription line;
  ASSERT_TRUE(FindPlugin("Line", line).ok);
  ASSERT_EQ(
      Send("POST", "/api/choose", {{"session", session}, {"clsid", line.registration.clsidString}})
          .status,
      200);
  // Picture and tool are both in place now, so the refusal can come only from the missing
  // button-down.
  const Reply up =
      Send("POST", "/api/tool", {{"session", session}, {"kind", "up"}, {"x", "1"}, {"y", "1"}});
  EXPECT_EQ(up.status, 409);
  EXPECT_NE(up.body.find("not down"), std::string::npos) << up.body;
  // The session still answers after the refusals.
  EXPECT_EQ(Send("GET", "/api/document", {{"session", session}}).status, 200);
}

TEST_F(StudioServer, EachPageHasItsOwnDocument) {
  const std::string first = NewSession();
  const std::string second = NewSession();
  ASSERT_NE(first, second);
  ASSERT_EQ(Send("POST", "/api/new", {{"session", first}, {"width", "8"}, {"height", "4"}}).status,
            200);
  const Reply other = Send("GET", "/api/document", {{"session", second}});
  // A width of 0 is how a document without a picture reports itself, so the picture made in the
  // first session did not reach the second.
  EXPECT_NE(other.body.find("\"width\":0"), std::string::npos) << other.body;
  ASSERT_EQ(Send("POST", "/api/close", {{"session", second}}).status, 200);
  // Closing ends one session and leaves the other usable.
  EXPECT_EQ(Send("GET", "/api/document", {{"session", second}}).status, 404);
  EXPECT_EQ(Send("GET", "/api/document", {{"session", first}}).status, 200);
}

TEST_F(StudioServer, AFilterRunsInTheBackgroundAndUndoTakesItBack) {
  const std::string session = NewSession();
  ASSERT_EQ(Send("POST", "/api/new",
                 {{"session", session}, {"width", "32"}, {"height", "16"}, {"fill", "#336699"}})
                .status,
            200);
  // The encoded frame serves as a fingerprint of the picture. Comparing bytes works as long as the
  // same pixels encode to the same PNG.
  const std::string before = Send("GET", "/api/frame.png", {{"session", session}}).body;
  PluginDescription invert;
  ASSERT_TRUE(FindPlugin("Invert Colors", invert).ok);
  ASSERT_EQ(Send("POST", "/api/choose",
                 {{"session", session}, {"clsid", invert.registration.clsidString}})
                .status,
            200);
  const Reply started = Send("POST", "/api/apply", {{"session", session}});
  // This status says that the job was started; the picture may still be the old one until
  // WaitForJob reports the end.
  ASSERT_EQ(started.status, 200) << started.body;
  EXPECT_EQ(WaitForJob(session), "done");
  const std::string after = Send("GET", "/api/frame.png", {{"session", session}}).body;
  EXPECT_NE(after, before);
  const Reply document = Send("GET", "/api/document", {{"session", session}});
  // The undo list names the step after the plug-in that made it.
  EXPECT_NE(document.body.find("\"undo\":[\"Invert Colors\"]"), std::string::npos) << document.body;
  ASSERT_EQ(Send("POST", "/api/undo", {{"session", session}}).status, 200);
  // Undo has to restore the exact pixels, and redo below has to bring back the filter's result
  // without running a new job.
  EXPECT_EQ(Send("GET", "/api/frame.png", {{"session", session}}).body, before);
  ASSERT_EQ(Send("POST", "/api/redo", {{"session", session}}).status, 200);
  EXPECT_EQ(Send("GET", "/api/frame.png", {{"session", session}}).body, after);
}

TEST_F(StudioServer, AClosedPageDuringAJobLeavesTheServerUp) {
  const std::string session = NewSession();
  // A picture of 512 by 512 gives the blur enough work that it may still be running when the page
  // is closed.
  ASSERT_EQ(
      Send("POST", "/api/new", {{"session", session}, {"width", "512"}, {"height", "512"}}).status,
      200);
  PluginDescription blur;
  ASSERT_TRUE(FindPlugin("Gaussian Blur", blur).ok);
  ASSERT_EQ(
      Send("POST", "/api/choose", {{"session", session}, {"clsid", blur.registration.clsidString}})
          .status,
      200);
  ASSERT_EQ(Send("POST", "/api/apply", {{"session", session}}).status, 200);
  // A second job while the first runs is refused, unless the first is already over.
  const Reply second = Send("POST", "/api/apply", {{"session", session}});
  // Which status comes back depends on timing: 409 while the first job runs, 200 if it has ended
  // and a second one could start.
  EXPECT_TRUE(second.status == 409 || second.status == 200) << second.body;
  ASSERT_EQ(Send("POST", "/api/close", {{"session", session}}).status, 200);
  // The session is gone at once for its page, whether or not its job had finished.
  EXPECT_EQ(Send("GET", "/api/job", {{"session", session}}).status, 404);
  EXPECT_EQ(Send("GET", "/api/plugins").status, 200);
}

TEST_F(StudioServer, AGestureThatChangesNothingLeavesNoUndoStep) {
  const std::string session = NewSession();
  ASSERT_EQ(Send("POST", "/api/new",
                 {{"session", session}, {"width", "16"}, {"height", "16"}, {"fill", "#204060"}})
                .status,
            200);
  struct Case {
    const char* tool;
    const char* undo;  // the history after one click-drag
  };
  // The order matters, as both tools share one session and its history. Eye Dropper goes first and
  // must leave the list empty; after Line the list would hold a step whatever Eye Dropper did.
  const Case cases[] = {{"Eye Dropper", "\"undo\":[]"}, {"Line", "\"undo\":[\"Line\"]"}};
  for (const Case& c : cases) {
    PluginDescription tool;
    ASSERT_TRUE(FindPlugin(c.tool, tool).ok);
    ASSERT_EQ(Send("POST", "/api/choose",
                   {{"session", session}, {"clsid", tool.registration.clsidString}})
                  .status,
              200);
    // The red paint differs from the #204060 fill, so the line really changes pixels and earns its
    // undo step.
    ASSERT_EQ(Send("POST", "/api/colors", {{"session", session}, {"paint", "#ff0000"}}).status,
              200);
    for (const auto& [kind, x, y] :
         {std::tuple{"down", "2", "3"}, {"move", "9", "7"}, {"up", "12", "10"}}) {
      const Reply step =
          Send("POST", "/api/tool", {{"session", session}, {"kind", kind}, {"x", x}, {"y", y}});
      ASSERT_EQ(step.status, 200) << step.body;
      // kind is a character pointer, so it is turned into a string to compare the text and not the
      // address.
      if (std::string(kind) == "up") {
        // What the tool got, in the form kelvane draw --gesture takes.
        EXPECT_EQ(Field(step, "gesture"), "down 2,3; move 9,7; up 12,10") << c.tool;
      }
    }
    const Reply document = Send("GET", "/api/document", {{"session", session}});
    EXPECT_NE(document.body.find(c.undo), std::string::npos) << c.tool << ": " << document.body;
  }
}

TEST_F(StudioServer, EveryExportFilterSavesAnAnimationThatOpensAgain) {
  const std::string session = NewSession();
  ASSERT_EQ(Send("POST", "/api/new",
                 {{"session", session}, {"width", "24"}, {"height", "16"}, {"fill", "#80c040"}})
                .status,
            200);
  // The second frame is what lets the test tell formats that keep an animation from those that
  // keep one picture.
  ASSERT_EQ(Send("POST", "/api/frame", {{"session", session}, {"op", "add"}}).status, 200);
  std::vector<PluginDescription> exporters;
  ASSERT_TRUE(ListFileFilters(PluginKindName::kExport, exporters).ok);
  // Without this check an empty list would skip the loop, and the test would pass without saving
  // anything.
  ASSERT_FALSE(exporters.empty());
  const std::string folder = testing::TempDir() + "studio_formats";
  std::filesystem::create_directories(folder);
  for (const PluginDescription& exporter : exporters) {
    SCOPED_TRACE(exporter.name);
    const std::string path = folder + "/saved." + exporter.typeExtension;
    // A file left from an earlier run would satisfy the exists check even if this save wrote
    // nothing.
    std::filesystem::remove(path);
    // The path alone picks the export filter here, through the extension taken from the exporter's
    // own description.
    ASSERT_EQ(Send("POST", "/api/save", {{"session", session}, {"path", path}}).status, 200);
    ASSERT_EQ(WaitForJob(session), "done") << Send("GET", "/api/job", {{"session", session}}).body;
    ASSERT_TRUE(std::filesystem::exists(path));
    // Read back in a page of its own, so that the saved document stays as it was.
    const std::string reader = NewSession();
    // Opening is a job too, so the size and the frames are read after it has ended.
    ASSERT_EQ(Send("POST", "/api/open", {{"session", reader}, {"path", path}}).status, 200);
    ASSERT_EQ(WaitForJob(reader), "done") << Send("GET", "/api/job", {{"session", reader}}).body;
    const Reply document = Send("GET", "/api/document", {{"session", reader}});
    EXPECT_NE(document.body.find("\"width\":24,\"height\":16"), std::string::npos) << document.body;
    // The bit with value 2 in documentTypes marks the formats expected to give both frames back.
    const bool animated = (exporter.documentTypes & 2) != 0;
    size_t frames = 0;
    // Counts the frames by their durationMs members. Stepping at forward by one keeps the next
    // search from finding the same place again.
    for (size_t at = 0; (at = document.body.find("\"durationMs\"", at)) != std::string::npos;
         ++at) {
      ++frames;
    }
    // A format without animation still saves the two-frame document, but one frame comes back.
    EXPECT_EQ(frames, animated ? 2u : 1u) << document.body;
    Send("POST", "/api/close", {{"session", reader}});
  }
}

TEST_F(StudioServer, SavingWhereNothingCanBeWrittenFailsWithTheReason) {
  const std::string session = NewSession();
  ASSERT_EQ(
      Send("POST", "/api/new", {{"session", session}, {"width", "4"}, {"height", "4"}}).status,
      200);
  // The request is accepted although the folder does not exist; the failure shows up when the job
  // tries to write, and the job's reply then carries the path.
  ASSERT_EQ(
      Send("POST", "/api/save", {{"session", session}, {"path", "/nonexistent/dir/x.png"}}).status,
      200);
  EXPECT_EQ(WaitForJob(session), "failed");
  const Reply job = Send("GET", "/api/job", {{"session", session}});
  EXPECT_NE(job.body.find("/nonexistent/dir"), std::string::npos) << job.body;
  // The failed job does not block the session: another save is accepted, and its unknown extension
  // is also reported by the job and not by this reply.
  const Reply unknown = Send("POST", "/api/save", {{"session", session}, {"path", "/tmp/x.nope"}});
  ASSERT_EQ(unknown.status, 200);
  EXPECT_EQ(WaitForJob(session), "failed");
}

TEST_F(StudioServer, EveryPluginInThePaletteShowsItsPageAndBitmap) {
  const std::string session = NewSession();
  ASSERT_EQ(
      Send("POST", "/api/new", {{"session", session}, {"width", "8"}, {"height", "8"}}).status,
      200);
  std::vector<RegisteredPlugin> registered;
  ASSERT_TRUE(ListRegisteredPlugins(registered).ok);
  const Reply palette = Send("GET", "/api/plugins");
  int bitmaps = 0;
  // Each plug-in is chosen in the same session, so choosing one must also replace the one before
  // it cleanly enough for its page to be drawn.
  for (const RegisteredPlugin& plugin : registered) {
    SCOPED_TRACE(plugin.progId);
    EXPECT_NE(palette.body.find(plugin.clsidString), std::string::npos);
    const Reply chosen =
        Send("POST", "/api/choose", {{"session", session}, {"clsid", plugin.clsidString}});
    ASSERT_EQ(chosen.status, 200) << chosen.body;
    const Reply picture = Send("GET", "/api/page.png", {{"session", session}});
    ASSERT_EQ(picture.status, 200);
    // These eight bytes are the signature that opens a PNG file.
    EXPECT_EQ(picture.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
    const Reply bitmap = Send("GET", "/api/bitmap", {{"clsid", plugin.clsidString}});
    // A plug-in without a bitmap answers 404, which is no error here; the count after the loop
    // makes sure that enough of them have one.
    EXPECT_TRUE(bitmap.status == 200 || bitmap.status == 404) << bitmap.body;
    // The comparison adds 1 for a bitmap and 0 for none.
    bitmaps += bitmap.status == 200;
  }
  // Tools, brushes and most color filters have bitmaps; file filters and transitions none.
  EXPECT_GT(bitmaps, 20);
}

TEST_F(StudioServer, UndoReachesFortyStepsBack) {
  const std::string session = NewSession();
  ASSERT_EQ(
      Send("POST", "/api/new", {{"session", session}, {"width", "2"}, {"height", "2"}}).status,
      200);
  // Each round sets a different duration, so each is a change of its own, and the value left at
  // the end tells how far back the undos went.
  for (int ms = 1; ms <= 41; ++ms) {
    ASSERT_EQ(Send("POST", "/api/frame",
                   {{"session", session}, {"op", "duration"}, {"ms", std::to_string(ms)}})
                  .status,
              200);
  }
  // The loop ends at the first refusal, which is the answer once nothing is left to undo.
  int undone = 0;
  while (Send("POST", "/api/undo", {{"session", session}}).status == 200) ++undone;
  // 41 changes were made and 40 can be undone, so the oldest step was dropped: the undos lead from
  // 41 ms back to 1 ms.
  EXPECT_EQ(undone, 40);
  // Forty undos lead back to the first duration; the picture before it is out of reach.
  EXPECT_NE(Send("GET", "/api/document", {{"session", session}}).body.find("\"durationMs\":1}"),
            std::string::npos);
}

}  // namespace
}  // namespace kelv::host::studio
