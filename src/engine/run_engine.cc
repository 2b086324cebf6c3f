#include "engine/run_engine.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "analysis/dynamic_analysis.h"
#include "analysis/results_file.h"
#include "engine/diagnostics_file.h"
#include "input/deck_dispatcher.h"
#include "input/input_messages.h"
#include "input/preprocess.h"

namespace trema {

namespace {

void WriteCompletionLine(RunContext& context) {
  context.io.Write(kProgressChannel, "/,/,'** COMPUTATIONS COMPLETED **'");
}

void WriteFatalErrorMessage(RunContext& context, const AnalysisModel& model) {
  context.io.Write(model.run.reportChannel,
                 "'1',/,/,/,'*** FATAL ERROR IN INPUT DATA ***',/,'*** EXEC   UTION TERMINATED ***'");
}

void WriteStopMessage(RunContext& context, const AnalysisModel& model) {
  context.io.Write(model.run.reportChannel, "'1',/,/,/,' *** RUN TERMINATED BY ''STOP'' KEYWORD ***'");
}

// A check run (check=1) ends here, after the input was read and checked.
void WriteCheckedMessage(RunContext& context, const AnalysisModel& model) {
  context.io.Write(model.run.reportChannel, "'1',/,/,/,' *** INPUT CHECKED - NO ANALYSIS REQUESTED (CHECK RUN) ***'");
}

// The report of a run is bounded by its work: a fixed room for the title
// page, the echo of an ordinary deck and the tables of the analysis (whose
// frequencies, piles and layers have limits of their own), and twice the
// size of the deck for the echo of what the deck holds. A deck of 16 MB that
// repeats one keyword would otherwise echo it hundreds of MB long.
constexpr std::uint64_t kReportRoomBytes = std::uint64_t{16} << 20;

std::uint64_t ReportLimit(const AnalysisModel& model) {
  std::string deck = model.run.inputFileName;
  while (!deck.empty() && (deck.back() == ' ' || deck.back() == '\r')) deck.pop_back();
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(deck, ec);
  return kReportRoomBytes + 2 * static_cast<std::uint64_t>(ec ? 0 : size);
}

// Ends a run whose report reached its limit: the limit is lifted for the
// message, on the console and as the report's last, which says the program
// does not go on.
void WriteReportLimitMessage(RunContext& context, const AnalysisModel& model, std::uint64_t limit) {
  context.io.SetByteLimit(model.run.reportChannel, 0);
  for (int channel : {kConsoleChannel, model.run.reportChannel}) {
    context.io.Write(channel,
                     "/,1X,'*** THE REPORT WOULD EXCEED ',I10,' BYTES (16 MB AND TWICE THE SIZE OF THE DECK) ***',"
                     "/,1X,'*** PROGRAM WILL NOT EXECUTE ***'",
                     {static_cast<int>(std::min<std::uint64_t>(limit, 2147483647u))});
  }
}

RunStageHook stageHook = nullptr;

void EnterStage(std::string_view stage) {
  if (stageHook != nullptr) stageHook(stage);
}

// The run sequence proper; may throw (allocation failures).
void RunStages(RunContext& context, AnalysisModel& model) {
  RunOptions& run = model.run;
  EnterStage("open");
  OpenRunFiles(context, model);
  StartResultsRecord(context, model);
  if (RunFilesReady(context) && !RefuseInvalidExtensionRecords(context, model)) {
    const std::uint64_t reportLimit = ReportLimit(model);
    context.io.SetByteLimit(kReportChannel, reportLimit);
    EnterStage("preprocess");
    PreprocessDeck(context, model);
    SetRunDefaults(model);
    int status = 0;
    EnterStage("read");
    ReadInputDeck(context, model, status, run.stopRequested);

    bool analyse = false;
    bool accepted = false;
    if (context.io.ByteLimitReached(kReportChannel)) {
      WriteReportLimitMessage(context, model, reportLimit);
    } else if (run.fatalInputError == kFlagSet) {
      WriteFatalErrorMessage(context, model);
    } else if (run.stopRequested == kFlagSet) {
      WriteStopMessage(context, model);
    } else {
      CheckInputComplete(context, model);
      accepted = run.fatalInputError == kFlagClear;
      if (run.fatalInputError == kFlagSet) {
        WriteFatalErrorMessage(context, model);
      } else if (run.extensions.checkOnly) {
        // The limits the analysis checks before any stiffness work are part
        // of the check; a refusal ends the report as it would in a full run.
        if (CheckAnalysisLimits(context, model)) WriteCheckedMessage(context, model);
      } else {
        analyse = true;
      }
    }
    // The diagnostics are complete once the input is read: written before
    // the analysis, so that a host finds them whatever the analysis does.
    SettleDiagnostics(context);
    WriteDiagnosticsFile(context, model);
    if (accepted) WriteModelFile(context, model);
    if (analyse) {
      EnterStage("analysis");
      DynamicAnalysis(context, model);
      if (context.io.ByteLimitReached(kReportChannel)) WriteReportLimitMessage(context, model, reportLimit);
    }
  } else {
    WriteDiagnosticsFile(context, model);
  }
  WriteResultsFile(context, model);
  ReportFailedRunFiles(context, model);
  // The host waits for this line after every outcome, also when the run
  // files could not all be opened.
  WriteCompletionLine(context);
  CloseRunFiles(context, model);
}

// Ends a run that a failure of the machine cut short: the reason on the
// console and as the report's last message (never a closing message of a
// complete run), then the completion line.
void EndInterruptedRun(RunContext& context, AnalysisModel& model, bool outOfMemory) {
  ReportWriter& io = context.io;
  try {
    const std::string_view message = outOfMemory ? "/,1X,'*** OUT OF MEMORY: EXECUTION TERMINATED ***'"
                                                 : "/,1X,'*** INTERNAL ERROR: EXECUTION TERMINATED ***'";
    io.Write(kConsoleChannel, message);
    if (!io.WriteFailed(kReportChannel)) io.Write(kReportChannel, message);
    ReportFailedRunFiles(context, model);
    WriteCompletionLine(context);
    CloseRunFiles(context, model);
    io.Close(kNamesChannel);
  } catch (...) {
    io.CloseAll();
  }
}

}  // namespace

void SetRunDefaults(AnalysisModel& model) {
  RunOptions& run = model.run;
  run.reportChannel = kReportChannel;
  run.workChannel = kWorkChannel;
  run.scratchChannel = kScratchChannel;
  run.inputChannel = run.workChannel;
  run.echoInput = kFlagSet;
  run.printMatrices = kFlagClear;
  run.fatalInputError = kFlagClear;
  run.stopRequested = kFlagClear;
  const std::string_view banner(kDefaultTitle);
  for (std::size_t i = 0; i < run.title.size(); ++i) {
    run.title[i] = Cell::FromChar(i < banner.size() ? banner[i] : ' ');
  }

  FoundationModel& foundation = model.foundation;
  foundation.foundationType = kNotSet;
  foundation.geometryType = kNotSet;
  foundation.interactionOn = kFlagClear;
  foundation.batteredOn = kFlagClear;
  foundation.endBearing = kFlagClear;

  model.load.loadType = kNotSet;
  model.load.harmonicLoadKind = kNonQuadraticLoad;
  model.load.harmonicKindGiven = kFlagClear;

  model.units.gravitySet = kFlagClear;

  SoilProfile& soil = model.soil;
  soil.weakZoneOn = kFlagClear;
  soil.soilMediaKind = kLayeredSoil;
  soil.embedded = kFlagClear;
  soil.sideCapOn = kFlagClear;
}

void CheckInputComplete(RunContext& context, AnalysisModel& model) {
  BeginCompletenessCheck(context);
  constexpr DiagnosticSeverity kError = DiagnosticSeverity::kError;
  if (model.foundation.foundationType == kNotSet || model.load.loadType == kNotSet || model.foundation.geometryType == kNotSet) {
    model.run.fatalInputError = kFlagSet;
    std::string missing;
    if (model.foundation.foundationType == kNotSet || model.foundation.geometryType == kNotSet) missing += " FOUN";
    if (model.load.loadType == kNotSet) missing += " LOAD";
    ReportInputMessage(context, model, kError, "/,/,' INSUFFICIENT INPUT DATA TO COMPLETE RUN',/,' PROGRAM WILL TERMINATE'",
                       {}, "the deck needs a FOUN section with its type and geometry and a LOAD section; missing:" +
                               missing);
  } else if (model.units.gravitySet == kFlagClear) {
    model.run.fatalInputError = kFlagSet;
    ReportInputMessage(context, model, kError, "/,/,' GRAVITATIONAL CONSTANT NOT SET',/,' PROGRAM WILL TERMINATE'", {},
                       "write GRAV with 9.81 (SI units) or 32.2 (English units)");
  }
}

void SetRunStageHook(RunStageHook hook) { stageHook = hook; }

void RunEngine(RunContext& context, AnalysisModel& model) {
  RunOptions& run = model.run;
  run.reportChannel = kReportChannel;
  run.inputChannel = kInputDeckChannel;
  run.workChannel = kWorkChannel;
  run.scratchChannel = kScratchChannel;
  context.step = StepState();
  context.results = ResultsRecord();
  context.diagnostics = InputDiagnostics();
  // The run's files are buffered; the progress file carries each record at
  // once, with the other files flushed before it.
  context.io.SetWriteBehind(true);
  context.io.SetProgressWrittenBehind(false);
  try {
    RunStages(context, model);
  } catch (const std::bad_alloc&) {
    EndInterruptedRun(context, model, true);
  } catch (const std::length_error&) {
    // A size beyond what can be allocated.
    EndInterruptedRun(context, model, true);
  } catch (...) {
    EndInterruptedRun(context, model, false);
  }
  context.io.SetWriteBehind(false);
  context.io.SetProgressWrittenBehind(false);
}

}  // namespace trema
