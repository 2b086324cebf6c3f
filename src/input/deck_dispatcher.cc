/*
 * Drives the reading of the input deck. ReadInputDeck loops, reading one keyword per pass and
 * switching on its index: option keywords set run flags directly, section keywords go to their
 * section readers, and the loop returns on RUN, STOP, the end of the file or a full report. A
 * subkeyword met outside its section draws a warning and is dropped, and SubkeywordOwner picks
 * which section the message names. An unknown keyword turns on the shared diagnostics' skipping
 * mode, which lasts until a recognised top-level keyword ends it, so the messages that follow are
 * tied to the first. ReadTitle serves TITL.
 */
#include "input/deck_dispatcher.h"

#include <vector>

#include "input/foundation_section.h"
#include "input/gravity_section.h"
#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/load_section.h"
#include "input/soil_section.h"
#include "report/report_frame.h"

namespace trema {

namespace {

// Which section a subkeyword met at the top level belongs to.
enum class Owner { kNone, kFoundation, kSoil, kLoad, kAnySection };

// Maps a keyword index to the section allowed to contain it. kNone covers top-level, blank and
// unknown keywords, and the caller uses that to decide when skipping ends. MASS may sit in any of
// the three sections, so it gets a message of its own.
Owner SubkeywordOwner(int index) {
  switch (index) {
    case kKwPile: case kKwHalf: case kKwStra: case kKwMult: case kKwPlot: case kKwCirc: case kKwRect:
    case kKwPara: case kKwLaye: case kKwElem: case kKwBatt: case kKwInte: case kKwFixe: case kKwPinn:
    case kKwFloa: case kKwEnd: case kKwCons:
      return Owner::kFoundation;
    case kKwBelo: case kKwWeak: case kKwEmbe: case kKwSide:
      return Owner::kSoil;
    case kKwHarm: case kKwTran: case kKwRand: case kKwHamm: case kKwVelo: case kKwPuls: case kKwPad:
    case kKwSpri: case kKwQuad: case kKwNonq:
      return Owner::kLoad;
    case kKwMass:
      return Owner::kAnySection;
    default:
      return Owner::kNone;
  }
}

// Every message is a warning: the subkeyword is dropped and reading goes on. kNone writes nothing.
void ReportMisplacedSubkeyword(RunContext& context, const AnalysisModel& model, Owner owner, const Cell& word) {
  constexpr DiagnosticSeverity kIgnored = DiagnosticSeverity::kWarning;
  switch (owner) {
    case Owner::kFoundation:
      ReportInputMessage(context, model, kIgnored, "/,/,1X,A4,' SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION',1X,'KEYWORD'",
                         {word}, "write it inside the FOUNDATION section");
      break;
    case Owner::kSoil:
      ReportInputMessage(context, model, kIgnored, "/,/,1X,A4,' SUBKEYWORD MUST BE PRECEEDED BY SOIL KEYWORD'", {word},
                         "write it inside the SOIL section");
      break;
    case Owner::kLoad:
      ReportInputMessage(context, model, kIgnored, "/,/,1X,A4,' SUBKEYWORD MUST BE PRECEEDED BY LOAD KEYWORD'", {word},
                         "write it inside the LOAD section");
      break;
    case Owner::kAnySection:
      ReportInputMessage(context, model, kIgnored,
                         "/,/,1X,A4,' SUBKEYWORD MUST BE PRECEEDED BY ONE OF','FOU   NDATION, SOIL OR LOAD KEYWORDS'",
                         {word}, "write it inside the FOUNDATION, SOIL or LOAD section");
      break;
    case Owner::kNone:
      break;
  }
}

}  // namespace

// status ends as 1 on success; at the end of the file it is -1 and neither the title page nor the
// echo header is written.
void ReadTitle(RunContext& context, AnalysisModel& model, int& status) {
  RunOptions& run = model.run;
  std::vector<ReadTarget> targets;
  AppendCellTargets(targets, run.title);
  // The "80A1" format reads the record as up to 80 one-character cells into the title cells.
  if (context.io.Read(run.inputChannel, "80A1", targets) == ReadOutcome::kEndOfFile) {
    ReportInputMessage(context, model, DiagnosticSeverity::kWarning, "/,/,1X,'END OF FILE ENCOUNTERED WHILE READING TITLE'",
                       {}, "TITL takes the next line of the deck as the title");
    status = -1;
    return;
  }
  if (run.echoInput == kFlagSet) {
    WriteTitlePage(context, model);
    WritePageHeader(context, model, kDataEchoHeader, status);
  }
  context.io.Write(kProgressChannel, "/,/,'** READING INPUT DATA **'");
  status = 1;
}

void ReadInputDeck(RunContext& context, AnalysisModel& model, int& status, int& stopRequested) {
  RunOptions& run = model.run;
  for (;;) {
    // A report at its limit ends the reading: the rest of the deck would
    // only add to what is dropped (the run tells why it stops).
    if (context.io.ByteLimitReached(run.reportChannel)) return;
    int index = 0;
    Cell word;
    BeginKeywordSpan(context);
    // Message count before the keyword read, so a message produced by that read sits at index
    // `before` and can be flagged.
    const std::size_t before = context.diagnostics.entries.size();
    ReadKeyword(context, model, index, status, word);
    if (status == 0) {
      ReportInputMessage(context, model, DiagnosticSeverity::kError,
                         "/,/,' END OF FILE ENCOUNTERED - PROGRAM STOP EXECUTED'", {},
                         "the deck ends without RUN: nothing is analysed");
      stopRequested = kFlagSet;
      return;
    }
    if (index == kKwUnknown) {
      // What follows an unrecognised keyword is read as keywords until one
      // is recognised: those messages are its consequences.
      if (context.diagnostics.entries.size() > before && !context.diagnostics.skipping) {
        context.diagnostics.entries[before].unknownTopKeyword = true;
      }
      context.diagnostics.skipping = true;
    } else if (index != kKwBlank && SubkeywordOwner(index) == Owner::kNone) {
      EndSkipping(context);
    }
    switch (index) {
      // These keywords need no action in this loop.
      case kKwUnknown:  // already reported by the keyword read
      case kKwBlank:
      case kKwNarr:
      case kKwLong:
      case kKwShor:
      case kKwStat:
      case kKwDyna:
        break;
      case kKwWide:
        context.io.Write(run.reportChannel, "/,/,1X,'WIDE PRINTOUT FOR HARMONIC RESPONSE CURVE',/,1X,41(,'*',)");
        break;
      case kKwEcho:
        run.echoInput = kFlagSet;
        break;
      case kKwNoec:
        run.echoInput = kFlagClear;
        break;
      case kKwDime:
        if (run.echoInput == kFlagSet) {
          context.io.Write(run.reportChannel, "/,/,1X,'DIMENSIONLESS RESPONSE',/,1X,22(,'*',)");
        }
        break;
      case kKwMatr:
        run.printMatrices = kFlagSet;
        if (run.echoInput == kFlagSet) {
          context.io.Write(run.reportChannel,
                         "/,/,1X,'STIFFNESS AND DAMPING CONSTANTS TO BE PRINTED',/,1X,45(,'*',)");
        }
        break;
      case kKwTitl:
        // A -1 status from the title read does not stop the loop; the next keyword read overwrites
        // status.
        ReadTitle(context, model, status);
        break;
      case kKwFoun:
        ReadFoundationSection(context, model);
        break;
      case kKwSoil:
        ReadSoilSection(context, model);
        break;
      case kKwLoad:
        ReadLoadSection(context, model);
        break;
      case kKwGrav:
        // Set before the section runs, which clears it again when it rejects
        // the value.
        model.units.gravitySet = kFlagSet;
        ReadGravity(context, model);
        break;
      // RUN returns with stopRequested untouched, leaving the caller to go on to the analysis.
      case kKwRun:
        return;
      case kKwStop:
        stopRequested = kFlagSet;
        return;
      default:
        ReportMisplacedSubkeyword(context, model, SubkeywordOwner(index), word);
        break;
    }
  }
}

}  // namespace trema
