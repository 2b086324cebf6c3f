// The run sequence of one call of the engine and its run files.
#ifndef TREMA_ENGINE_RUN_ENGINE_H_
#define TREMA_ENGINE_RUN_ENGINE_H_

#include <cstdint>
#include <string_view>

#include "report/run_context.h"
#include "model/analysis_model.h"

namespace trema {

// One complete run in the current working directory: open the run files named
// by names.dat, preprocess the deck, read it, analyse, write the outcome and
// the completion line, close the files. Nothing escapes it: a run that runs
// out of memory (or meets any other failure of the machine) ends with a
// message in the report and on the console and the completion line.
void RunEngine(RunContext& context, AnalysisModel& model);
// Resets the flags of the model that every run starts from (data arrays stay).
void SetRunDefaults(AnalysisModel& model);
// After the input: requires foundation type, geometry, load and gravity.
void CheckInputComplete(RunContext& context, AnalysisModel& model);
// Reads names.dat and opens channels 4, 16, 6, 9, 19, 7 and 8.
void OpenRunFiles(RunContext& context, AnalysisModel& model);
// Tells, on the console and as the last message of the report, every output
// file a write to which failed, so that such a report never ends with the
// closing message of a complete run.
void ReportFailedRunFiles(RunContext& context, AnalysisModel& model);
// Closes channels 7, 8, 4, 16, 6, 9 and 19; every file stays on disk. A
// failed progress file and a failed closing are told on the console.
void CloseRunFiles(RunContext& context, AnalysisModel& model);
// True when OpenRunFiles has opened every file a run needs: the input deck,
// the report, the plot data, progress, work and scratch files. (The mass
// component file is optional.)
bool RunFilesReady(RunContext& context);
// Names, on the console and in the report, every extension record of
// names.dat whose value could not be used, and returns true when there was
// one: such a run is refused (nothing is read or analysed), since its files
// ask for something the engine cannot give.
bool RefuseInvalidExtensionRecords(RunContext& context, const AnalysisModel& model);

// The largest deck a run reads (16 MiB); a larger one is refused before it is
// read.
inline constexpr std::uintmax_t kMaxDeckBytes = 16u * 1024u * 1024u;

// Called with the name of each stage of a run as it starts ("open",
// "preprocess", "read", "analysis"); lets tests make a stage fail. Null by
// default.
using RunStageHook = void (*)(std::string_view stage);
void SetRunStageHook(RunStageHook hook);

// Names used after the console dialogue for the files whose records of
// names.dat were not read, in the working directory.
inline constexpr const char* kDefaultProgressFileName = "progress.txt";
inline constexpr const char* kDefaultMassFileName = "mass.dat";
inline constexpr const char* kDefaultWorkFileName = "work.tmp";
inline constexpr const char* kDefaultScratchFileName = "scratch.tmp";
// The problem title until TITL gives one (80 columns).
inline constexpr const char* kDefaultTitle = "TREMA 2026 - DYNAMIC RESPONSE OF SHALLOW AND DEEP FOUNDATIONS";

}  // namespace trema

#endif  // TREMA_ENGINE_RUN_ENGINE_H_
