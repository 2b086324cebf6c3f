/*
 * Reads the SOIL section's subkeywords in a fixed order: any number of WEAK, then CONS with its
 * constants, then BELO with the soil below for every type but a stratum footing, then for piles
 * any SIDE followed by EMBE. Each misplaced or missing subkeyword reports an error, sets
 * fatalInputError and ends the section without reading further. ReadSoilSection writes the factor
 * line first, then reads the subsections, then drops a SIDE that came without EMBE.
 */
#include "input/soil_section.h"

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/side_layers_section.h"
#include "input/soil_constants.h"
#include "input/soil_factors.h"

namespace trema {
namespace {

// Callers return right after this, so nothing more of the section is read.
void Fatal(RunContext& context, AnalysisModel& model, const char* layout) {
  ReportInputMessage(context, model, DiagnosticSeverity::kError, layout);
  model.run.fatalInputError = kFlagSet;
}

// Reads a word and returns its keyword index (999 for an unknown word, which
// the reader has already reported).
int NextKeyword(RunContext& context, AnalysisModel& model) {
  int index = 0;
  int status = 0;
  Cell word;
  // Only the index is used; the status and the word read are discarded.
  ReadKeyword(context, model, index, status, word);
  return index;
}

void StepBack(RunContext& context, const AnalysisModel& model) {
  double number = 0.0;
  Cell word;
  int status = 0;
  // The number, word and status are not used.
  READIT(context, model, kStepBack, number, word, status);
}

// WEAK (repeatable), CONS and the constants, BELO and the soil below, then
// for piles SIDE / EMBE. A missing subkeyword ends the section (fatal).
void ReadSoilSubsections(RunContext& context, AnalysisModel& model) {
  SoilProfile& soil = model.soil;
  const int type = model.foundation.foundationType;

  int keyword = NextKeyword(context, model);
  // A repeated WEAK only sets weakZoneOn again. For a stratum footing the first WEAK is fatal.
  while (keyword == kKwWeak) {
    if (type == kStratumFooting) {
      Fatal(context, model,
            "/,/,' WEAK IS AN IMPROPER KEYWORD FOR THIS FOUNDATION','   TYPE',/,' PROGRAM WILL NOT EXECUTE',)");
      return;
    }
    soil.weakZoneOn = kFlagSet;
    keyword = NextKeyword(context, model);
  }
  if (keyword != kKwCons) {
    Fatal(context, model,
          "/,/,' WEAK OR CONSTANT SUBKEYWORDS ARE EXPECTED TO',' FO   LLOW SOIL KEYWORD',/,"
          "' PROGRAM WILL NOT EXECUTE',)");
    return;
  }

  ReadSoilConstants(context, model);
  // A stratum footing has no soil below, so its section ends with the constants.
  if (type == kStratumFooting) return;

  ExpectKeyword(context, model,
                "BELO is expected after the soil layers, with the soil below them on the next line (shear wave "
                "velocity, unit weight, Poisson's ratio, damping ratio)");
  if (NextKeyword(context, model) != kKwBelo) {
    Fatal(context, model,
          "/,/,' BELOW SUBKEYWORD IS EXPECTED TO FOLLOW SOIL',' CON   STANT DATA',/,' PROGRAM WILL NOT EXECUTE',)");
    return;
  }
  ReadSoilBelow(context, model);
  // Half-space and multilayer footings end after the soil below.
  if (type != kPileFoundation) return;

  // Each SIDE only sets sideCapOn and loops. EMBE reads the side layers and ends the section.
  for (;;) {
    keyword = NextKeyword(context, model);
    if (keyword == kKwSide) {
      soil.sideCapOn = kFlagSet;
      continue;
    }
    if (keyword == kKwEmbe) {
      soil.embedded = kFlagSet;
      ReadSideLayers(context, model);
      return;
    }
    // Not ours: the dispatcher reads it again.
    StepBack(context, model);
    return;
  }
}

}  // namespace

void ReadSoilSection(RunContext& context, AnalysisModel& model) {
  // Written before any soil data is read, so the line precedes the echo of the factored values.
  WriteSoilFactorsLine(context, model);
  ReadSoilSubsections(context, model);
  SoilProfile& soil = model.soil;
  // Runs also after a fatal early return. sideCapOn is cleared here, so later steps see SIDE
  // without EMBE as absent.
  if (soil.sideCapOn != kFlagClear && soil.embedded == kFlagClear) {
    soil.sideCapOn = kFlagClear;
    ReportInputMessage(context, model, DiagnosticSeverity::kWarning,
                       "/,/,' SIDE-CAP KEYWORD WAS INPUT WITHOUT THE EMBEDDED',"
                       "' KEYWORD - THE SIDE-CAP OPTION WILL BE IGNORED',)",
                       {}, "SIDE takes effect with EMBE and its side layers");
  }
}

}  // namespace trema
