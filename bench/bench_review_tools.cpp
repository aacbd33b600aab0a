// Comment, thread and track-change tools on an open copy of the 1000-page
// document, opened with the default checkpoint interval, so every edit pays
// for its checkpoint. Each call is timed on its own, to its reply (the
// "ToDisk" cases: until its checkpoint is on disk); "median_ms" is the
// median call. The session holds 50 comments (every other one answered) and
// 50 tracked insertions before the first timed call.
//
// The "Many" cases first replace a frequent word under tracking, which
// leaves about 20,000 revisions: listing them, summing them up, settling
// them all, and a tracked edit beside them, must cost what each change
// costs, not what the list holds. The "OneLongParagraph" cases put 10,000
// of them in one paragraph besides: the cost stays linear in the changes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/WordMCPServer.h"

#include "BenchSupport.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TextReplacement.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/reader/DocxReader.h"

namespace {

namespace fs = std::filesystem;
using velnor::server::Json;
using velnor::server::WordMCPServer;
using velnor::bench::largeDocument;
using velnor::bench::Scratch;

Json doc() { return {{"doc_id", "d"}}; }

// A scratch copy of the document, open as "d" with comments and revisions.
struct ReviewSession {
  // Before the server, so that it is removed after the server has finished
  // its checkpoints there.
  Scratch scratch{"review"};
  WordMCPServer server;
  bool ready = false;

  explicit ReviewSession(benchmark::State& state) {
    const auto copy = scratch.copyOf(largeDocument());
    if (!copy) {
      state.SkipWithError("no large-1000.docx");
      return;
    }
    auto opened = server.handleToolCall("open_document", {{"path", copy->string()}, {"doc_id", "d"}});
    if (opened.isError) {
      state.SkipWithError(opened.text.c_str());
      return;
    }
    for (int i = 0; i < 50; ++i) {
      server.handleToolCall("insert_comment", {{"doc_id", "d"},
                                               {"text", "Comment " + std::to_string(i)},
                                               {"author", "Ann"},
                                               {"paragraph_index", i * 97}});
      if (i % 2 == 1) server.handleToolCall("reply_to_comment", {{"doc_id", "d"}, {"comment_id", i}, {"reply_text", "ok"}});
    }
    addRevisions(50);
    ready = true;
  }
    // Tracked replacements of every `word` in the body: two revisions each.
  void replaceTracked(const std::string& word) {
    auto& document = server.sessions().find("d")->document;
    document.revisions.settings.enabled = true;
    server.handleToolCall("replace_text", {{"doc_id", "d"}, {"find", word}, {"replace", word + "s"}});
  }
  // Paragraph 0 holding "ab " `n` times (set untracked), then a tracked
  // replacement of `find` by `replace` over the whole body: the paragraph
  // holds 2n revisions beside those of the rest of the document.
  void replaceTrackedWithOneLongParagraph(int n, const std::string& find, const std::string& replace) {
    if (n > 0) {
      server.handleToolCall("disable_track_changes", doc());
      std::string text;
      for (int i = 0; i < n; ++i) text += "ab ";
      server.handleToolCall("update_paragraph", {{"doc_id", "d"}, {"index", 0}, {"text", text}});
    }
    auto& document = server.sessions().find("d")->document;
    document.revisions.settings.enabled = true;
    server.handleToolCall("replace_text", {{"doc_id", "d"}, {"find", find}, {"replace", replace}});
  }
  // Tracked insertions spread over the body, made through the library (no
  // tool of this family makes them).
  void addRevisions(int n) {
    auto& document = server.sessions().find("d")->document;
    document.revisions.settings.enabled = true;
    for (int i = 0; i < n; ++i) tessaro::insertTextAsRevision(document, "tracked ", (i * 131) % 2000, 0, "Bob");
  }
};

// Times `tool` with the arguments `args(i)` gives for call i; `before(i)`
// runs untimed first.
// With `toDisk`, each call's time runs until the checkpoint is on disk (the
// session state is read, which waits for it).
void timeCalls(benchmark::State& state, const std::string& tool, const std::function<Json(std::int64_t)>& args,
               const std::function<void(ReviewSession&, std::int64_t)>& before = {}, bool toDisk = false) {
  ReviewSession session(state);
  if (!session.ready) return;
  std::vector<double> calls;
  std::int64_t i = 0;
  for (auto _ : state) {
    if (before) before(session, i);
    const Json callArgs = args(i);
    const auto start = std::chrono::steady_clock::now();
    const auto result = session.server.handleToolCall(tool, callArgs);
    if (toDisk) session.server.handleToolCall("get_session_state", doc());
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    calls.push_back(elapsed.count() * 1000);
    if (result.isError) {
      state.SkipWithError((tool + ": " + result.text).c_str());
      break;
    }
    ++i;
  }
  if (calls.empty()) return;
  state.counters["first_ms"] = calls.front();
  state.counters["last_ms"] = calls.back();
  state.counters["median_ms"] = velnor::bench::median(calls);
}

void BM_ListComments(benchmark::State& s) { timeCalls(s, "list_comments", [](auto) { return doc(); }); }
void BM_ListCommentThreads(benchmark::State& s) { timeCalls(s, "list_comment_threads", [](auto) { return doc(); }); }
void BM_GetCommentThread(benchmark::State& s) {
  timeCalls(s, "get_comment_thread", [](auto) { return Json{{"doc_id", "d"}, {"root_comment_id", 2}}; });
}
void BM_SyncExtendedComments(benchmark::State& s) {
  timeCalls(s, "sync_extended_comments", [](auto) { return doc(); });
}
void BM_GetRevisions(benchmark::State& s) { timeCalls(s, "get_revisions", [](auto) { return doc(); }); }

void BM_InsertComment(benchmark::State& s) {
  timeCalls(s, "insert_comment", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"text", "New"}, {"author", "Ann"}, {"paragraph_index", (i * 37) % 2000}};
  });
}
void BM_UpdateComment(benchmark::State& s) {
  timeCalls(s, "update_comment", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"comment_id", 1 + i % 50}, {"text", "Changed " + std::to_string(i)}};
  });
}
void BM_DeleteComment(benchmark::State& s) {
  // Comments 1 to 75 exist (50 and their 25 replies); each call deletes one.
  timeCalls(s, "delete_comment", [](std::int64_t i) { return Json{{"doc_id", "d"}, {"comment_id", 75 - i}}; });
}
void BM_DeleteCommentToDisk(benchmark::State& s) {
  timeCalls(
      s, "delete_comment", [](std::int64_t i) { return Json{{"doc_id", "d"}, {"comment_id", 75 - i}}; }, {}, true);
}
void BM_ReplyToCommentToDisk(benchmark::State& s) {
  timeCalls(s, "reply_to_comment", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"comment_id", 1 + i % 50}, {"reply_text", "Reply"}};
  }, {}, true);
}
void BM_ReplyToComment(benchmark::State& s) {
  timeCalls(s, "reply_to_comment", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"comment_id", 1 + i % 50}, {"reply_text", "Reply"}};
  });
}
void BM_ResolveComment(benchmark::State& s) {
  timeCalls(s, "resolve_comment", [](std::int64_t i) {
    return Json{{"doc_id", "d"}, {"comment_id", 1 + i % 50}, {"resolved", i % 2 == 0}};
  });
}
void BM_EnableTrackChanges(benchmark::State& s) {
  timeCalls(s, "enable_track_changes", [](auto) { return Json{{"doc_id", "d"}, {"author", "Bob"}}; });
}
void BM_DisableTrackChanges(benchmark::State& s) {
  timeCalls(s, "disable_track_changes", [](auto) { return doc(); });
}
// The 50 revisions made at setup have ids 1 to 50; each call resolves one.
void BM_AcceptRevision(benchmark::State& s) {
  timeCalls(s, "accept_revision", [](std::int64_t i) { return Json{{"doc_id", "d"}, {"revision_id", 50 - i}}; });
}
void BM_RejectRevision(benchmark::State& s) {
  timeCalls(s, "reject_revision", [](std::int64_t i) { return Json{{"doc_id", "d"}, {"revision_id", 1 + i}}; });
}
// Each pass resolves the 5 revisions added untimed before it.
void BM_AcceptAllRevisions(benchmark::State& s) {
  timeCalls(s, "accept_all_revisions", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t) { session.addRevisions(5); });
}
void BM_RejectAllRevisions(benchmark::State& s) {
  timeCalls(s, "reject_all_revisions", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t) { session.addRevisions(5); });
}

// Each pass settles about 20,000 revisions left by a tracked replacement
// of a word found about 10,000 times (a different word each pass).
const char* const kFrequentWords[] = {"review", "growth", "change", "system", "figure"};
void BM_AcceptAllManyRevisions(benchmark::State& s) {
  timeCalls(s, "accept_all_revisions", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t i) { session.replaceTracked(kFrequentWords[i % 5]); });
}
void BM_RejectAllManyRevisions(benchmark::State& s) {
  timeCalls(s, "reject_all_revisions", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t i) { session.replaceTracked(kFrequentWords[i % 5]); });
}
// Listing and summing up the about 20,000 revisions of a tracked
// replacement of a frequent word: read-only calls, made untimed once.
void BM_GetRevisionsManyRevisions(benchmark::State& s) {
  timeCalls(s, "get_revisions", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t i) { if (i == 0) session.replaceTracked("review"); });
}
void BM_RevisionSummaryManyRevisions(benchmark::State& s) {
  timeCalls(s, "export_revision_summary_markdown", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t i) { if (i == 0) session.replaceTracked("review"); });
}
// The same beside one paragraph holding 10,000 of them: a tracked
// replacement of "ab" by "cd" where paragraph 0 is "ab " 5,000 times (about
// 33,000 revisions in all). Listed, summed up, and settled each pass (an
// accepted pass leaves "cd", which the next pass replaces back).
constexpr int kLongParagraphMatches = 5000;
void BM_GetRevisionsOneLongParagraph(benchmark::State& s) {
  timeCalls(s, "get_revisions", [](auto) { return doc(); }, [](ReviewSession& session, std::int64_t i) {
    if (i == 0) session.replaceTrackedWithOneLongParagraph(kLongParagraphMatches, "ab", "cd");
  });
}
void BM_RevisionSummaryOneLongParagraph(benchmark::State& s) {
  timeCalls(s, "export_revision_summary_markdown", [](auto) { return doc(); },
            [](ReviewSession& session, std::int64_t i) {
              if (i == 0) session.replaceTrackedWithOneLongParagraph(kLongParagraphMatches, "ab", "cd");
            });
}
void BM_AcceptAllOneLongParagraph(benchmark::State& s) {
  timeCalls(s, "accept_all_revisions", [](auto) { return doc(); }, [](ReviewSession& session, std::int64_t i) {
    const bool back = i % 2 == 1;
    session.replaceTrackedWithOneLongParagraph(i == 0 ? kLongParagraphMatches : 0, back ? "cd" : "ab",
                                               back ? "ab" : "cd");
  });
}
void BM_RejectAllOneLongParagraph(benchmark::State& s) {
  timeCalls(s, "reject_all_revisions", [](auto) { return doc(); }, [](ReviewSession& session, std::int64_t i) {
    session.replaceTrackedWithOneLongParagraph(i == 0 ? kLongParagraphMatches : 0, "ab", "cd");
  });
}

// The first listing after an edit of one paragraph beside the about 20,000
// revisions of a tracked replacement of "review" (made untimed before the
// first call): each pass makes one edit untimed, then lists. The listing
// kept from the pass before is what the edit leaves to be made again; an
// edit of one paragraph must cost that paragraph, not the document.
// The last: a tracked insertion into the paragraph that holds 10,000 of
// the about 33,000 revisions (made untimed before the first call instead):
// that paragraph is made again.
enum class OneEdit { untracked, tracked, acceptOne, trackedParagraph, longParagraph };
void editOneParagraph(ReviewSession& session, OneEdit edit, std::int64_t i) {
  if (i == 0 && edit == OneEdit::longParagraph) {
    session.replaceTrackedWithOneLongParagraph(kLongParagraphMatches, "ab", "cd");
  } else if (i == 0) {
    session.replaceTracked("review");
  }
  const std::int64_t paragraph = 7 + (i * 97) % 1900;
  switch (edit) {
    case OneEdit::untracked:
      session.server.handleToolCall("disable_track_changes", doc());
      session.server.handleToolCall("update_paragraph", {{"doc_id", "d"}, {"index", paragraph},
                                                          {"text", "Rewritten " + std::to_string(i)}});
      break;
    case OneEdit::tracked:
      session.server.handleToolCall("insert_text_as_revision",
                                    {{"doc_id", "d"}, {"paragraph_index", paragraph}, {"position", 0}, {"text", "added "}});
      break;
    case OneEdit::trackedParagraph:
      // A paragraph mark no record holds: the body then holds changes the
      // walk of the unrecorded ones has to find.
      session.server.handleToolCall("insert_paragraph", {{"doc_id", "d"}, {"index", paragraph}, {"text", "added"}});
      break;
    case OneEdit::acceptOne:
      // The 50 insertions of the setup have ids 1 to 50.
      session.server.handleToolCall("accept_revision", {{"doc_id", "d"}, {"revision_id", 50 - i}});
      break;
    case OneEdit::longParagraph:
      session.server.handleToolCall("insert_text_as_revision",
                                    {{"doc_id", "d"}, {"paragraph_index", 0}, {"position", 0}, {"text", "added "}});
      break;
  }
}
void timeListingAfterEdit(benchmark::State& state, const std::string& tool, OneEdit edit) {
  timeCalls(state, tool, [](auto) { return doc(); },
            [edit](ReviewSession& session, std::int64_t i) { editOneParagraph(session, edit, i); });
}
// The listing tools after each kind of edit, by the names they are reported under.
struct ListingAfterEdit {
  const char* name;
  const char* tool;
  OneEdit edit;
};
constexpr ListingAfterEdit kListingsAfterEdit[] = {
    {"BM_GetRevisionsAfterUntrackedEdit", "get_revisions", OneEdit::untracked},
    {"BM_GetRevisionsAfterTrackedEdit", "get_revisions", OneEdit::tracked},
    {"BM_GetRevisionsAfterAcceptOne", "get_revisions", OneEdit::acceptOne},
    {"BM_GetRevisionsAfterTrackedParagraph", "get_revisions", OneEdit::trackedParagraph},
    {"BM_RevisionSummaryAfterUntrackedEdit", "export_revision_summary_markdown", OneEdit::untracked},
    {"BM_RevisionSummaryAfterTrackedEdit", "export_revision_summary_markdown", OneEdit::tracked},
    {"BM_RevisionSummaryAfterAcceptOne", "export_revision_summary_markdown", OneEdit::acceptOne},
    {"BM_GetRevisionsAfterLongParagraphEdit", "get_revisions", OneEdit::longParagraph},
    {"BM_RevisionSummaryAfterLongParagraphEdit", "export_revision_summary_markdown", OneEdit::longParagraph},
};

// The library's settle alone, without the session's copy, checkpoint and
// reply: each pass settles a fresh copy of the document holding the about
// 20,000 revisions of a tracked replacement of "review" (the copy made and
// dropped untimed). "cpu_ms" is the median CPU time of the whole process
// over the settle, threads side by side included.
void timeSettle(benchmark::State& state, const tessaro::WordDocument& read, bool accept) {
  std::vector<double> wall;
  std::vector<double> cpu;
  const auto processCpu = [] {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  };
  std::size_t settles = 0;
  for (auto _ : state) {
    std::optional<tessaro::WordDocument> document = read;
    const double cpuStart = processCpu();
    const auto start = std::chrono::steady_clock::now();
    settles = tessaro::settleAllChanges(*document, accept).settles;
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    cpu.push_back(processCpu() - cpuStart);
    state.SetIterationTime(elapsed.count());
    wall.push_back(elapsed.count() * 1000);
    document.reset();
  }
  state.counters["median_ms"] = velnor::bench::median(wall);
  state.counters["cpu_ms"] = velnor::bench::median(cpu);
  state.counters["settles"] = static_cast<double>(settles);
}
void timeSettleAll(benchmark::State& state, bool accept) {
  Scratch scratch("settle");
  const auto copy = scratch.copyOf(largeDocument());
  if (!copy) {
    state.SkipWithError("no large-1000.docx");
    return;
  }
  tessaro::WordDocument read = tessaro::DocxReader::read(copy->string());
  read.revisions.settings.enabled = true;
  tessaro::ReplaceOptions options;
  options.matchCase = true;
  tessaro::replaceText(read, "review", "reviews", options);
  timeSettle(state, read, accept);
}
void BM_SettleAllManyRevisionsAccepted(benchmark::State& s) { timeSettleAll(s, true); }
void BM_SettleAllManyRevisionsRejected(benchmark::State& s) { timeSettleAll(s, false); }
// The same for the document of the "OneLongParagraph" cases (about 33,000
// revisions, 10,000 of them in paragraph 0), as the session holds it.
void timeSettleAllOneLongParagraph(benchmark::State& state, bool accept) {
  ReviewSession session(state);
  if (!session.ready) return;
  session.replaceTrackedWithOneLongParagraph(kLongParagraphMatches, "ab", "cd");
  const tessaro::WordDocument read = session.server.sessions().find("d")->document;
  timeSettle(state, read, accept);
}
void BM_SettleAllOneLongParagraphAccepted(benchmark::State& s) { timeSettleAllOneLongParagraph(s, true); }
void BM_SettleAllOneLongParagraphRejected(benchmark::State& s) { timeSettleAllOneLongParagraph(s, false); }

// 200 tracked insertions, one call each, beside 50 revisions or about
// 20,000 (made untimed before the first call): "first_ms" and "last_ms" are
// the 1st and the 200th call.
void timeTrackedEdits(benchmark::State& state, bool many) {
  timeCalls(
      state, "insert_text_as_revision",
      [](std::int64_t i) {
        return Json{{"doc_id", "d"}, {"paragraph_index", (i * 53) % 2000}, {"position", 0}, {"text", "added "}};
      },
      [many](ReviewSession& session, std::int64_t i) {
        if (many && i == 0) session.replaceTracked("review");
      });
}
void BM_TrackedEditFewRevisions(benchmark::State& s) { timeTrackedEdits(s, false); }
void BM_TrackedEditManyRevisions(benchmark::State& s) { timeTrackedEdits(s, true); }

#define REVIEW_BENCH(name, calls) BENCHMARK(name)->Iterations(calls)->UseManualTime()->Unit(benchmark::kMillisecond)
REVIEW_BENCH(BM_ListComments, 50);
REVIEW_BENCH(BM_ListCommentThreads, 50);
REVIEW_BENCH(BM_GetCommentThread, 50);
REVIEW_BENCH(BM_SyncExtendedComments, 50);
REVIEW_BENCH(BM_GetRevisions, 50);
REVIEW_BENCH(BM_InsertComment, 40);
REVIEW_BENCH(BM_UpdateComment, 40);
REVIEW_BENCH(BM_DeleteComment, 40);
REVIEW_BENCH(BM_ReplyToComment, 40);
REVIEW_BENCH(BM_DeleteCommentToDisk, 40);
REVIEW_BENCH(BM_ReplyToCommentToDisk, 40);
REVIEW_BENCH(BM_ResolveComment, 40);
REVIEW_BENCH(BM_EnableTrackChanges, 40);
REVIEW_BENCH(BM_DisableTrackChanges, 40);
REVIEW_BENCH(BM_AcceptRevision, 40);
REVIEW_BENCH(BM_RejectRevision, 40);
REVIEW_BENCH(BM_AcceptAllRevisions, 40);
REVIEW_BENCH(BM_RejectAllRevisions, 40);
REVIEW_BENCH(BM_AcceptAllManyRevisions, 3);
REVIEW_BENCH(BM_RejectAllManyRevisions, 3);
REVIEW_BENCH(BM_GetRevisionsManyRevisions, 20);
REVIEW_BENCH(BM_RevisionSummaryManyRevisions, 20);
REVIEW_BENCH(BM_GetRevisionsOneLongParagraph, 20);
REVIEW_BENCH(BM_RevisionSummaryOneLongParagraph, 20);
[[maybe_unused]] const bool kListingsAfterEditRegistered = [] {
  for (const ListingAfterEdit& c : kListingsAfterEdit) {
    benchmark::RegisterBenchmark(c.name, [c](benchmark::State& s) { timeListingAfterEdit(s, c.tool, c.edit); })
        ->Iterations(20)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();
REVIEW_BENCH(BM_AcceptAllOneLongParagraph, 5);
REVIEW_BENCH(BM_RejectAllOneLongParagraph, 5);
REVIEW_BENCH(BM_SettleAllManyRevisionsAccepted, 9);
REVIEW_BENCH(BM_SettleAllManyRevisionsRejected, 9);
REVIEW_BENCH(BM_SettleAllOneLongParagraphAccepted, 9);
REVIEW_BENCH(BM_SettleAllOneLongParagraphRejected, 9);
REVIEW_BENCH(BM_TrackedEditFewRevisions, 200);
REVIEW_BENCH(BM_TrackedEditManyRevisions, 200);

}  // namespace
