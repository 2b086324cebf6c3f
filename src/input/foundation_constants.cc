/*
 * Reads the CONS record of the FOUNDATION section into model.foundation, choosing the numbers that
 * follow by the foundation type already set. Three centre-of-gravity values always come first. A
 * stratum footing then reads two values and a pile or multilayer body reads seven; a half-space
 * footing reads nothing more. Each value is checked against its physical range, and a failed read
 * or the stratum ratio check sets the run's fatal-input flag. When echoing is on, the values are
 * written back to the report afterwards, even if reading failed.
 */
#include "input/foundation_constants.h"

#include <string>

#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/physical_limits.h"
#include "input/plausibility.h"

namespace trema {

namespace {

// Formats pair each number with its unit label in the order the format lists them; static load and
// modulus use 1P,E12.5 scientific, the rest F12.5.
void EchoBodyConstants(RunContext& context, const AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const UnitSystem& u = model.units;
  const int report = model.run.reportChannel;
  if (f.foundationType == kPileFoundation) {
    context.io.Write(report, "/,/,1X,'PILE PROPERTIES',/,1X,15(,'*',)");
  } else {
    context.io.Write(report, "/,/,1X,'FOUNDATION PROPERTIES',/,1X,21(,'*',)");
  }
  context.io.Write(report,
                 "/,1X,'X-LOCATION CENTRE OF GRAV.  ....',F12.5,1X,A2,/,1X,'Y-LOCATION CENTRE OF GRAV.  ....',"
                 "F12.5,1X,A2,/,1X,'HEIGHT OF CENTRE OF GRAV.  .....',F12.5,1X,A2,/,1X,'TOTAL LENGTH  "
                 "..................',F12.5,1X,A2,/,1X,'UNIT WEIGHT  ...................',F12.5,1X,A8,/,1X,"
                 "'STATIC LOAD ON BODY  ...........',1P,E12.5,1X,A3,/,1X,'POISSONS RATIO  ............... ',0P,"
                 "F12.5,/,1X,'MATERIAL DAMPING  ..............',F12.5,/,1X,'COEFF. OF RIGIDITY  ............',"
                 "F12.5,/,1X,'YOUNGS MODULUS  ............... ',1P,E12.5,1X,A3",
                 {f.cgX, u.lengthLabel, f.cgY, u.lengthLabel, f.cgHeight, u.lengthLabel, f.pileLength,
                  u.lengthLabel, f.unitWeight, u.unitWeightLabel, f.staticLoad, u.forceLabel, f.poissonRatio,
                  f.materialDamping, f.rigidityCoefficient, f.youngsModulus, u.pressureLabel});
}

// Stratum footings add the embedment and layer-depth lines; half-space footings show only the
// centre of gravity.
void EchoFootingConstants(RunContext& context, const AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const std::string& length = model.units.lengthLabel;
  const int report = model.run.reportChannel;
  if (f.foundationType == kStratumFooting) {
    context.io.Write(report, "/,/,1X,'STRATUM PROPERTIES',/,1X,18(,'*',)");
  } else {
    context.io.Write(report, "/,/,1X,'HALF-SPACE FOUNDATION',/,1X,21(,'*',)");
  }
  context.io.Write(report,
                 "/,1X,'X-LOCATION CENTRE OF GRAV  .....',F12.5,1X,A2,/,1X,'Y-LOCATION CENTRE OF GRAV  .....',"
                 "F12.5,1X,A2,/,1X,'HEIGHT OF CENTRE OF GRAV  ......',F12.5,1X,A2",
                 {f.cgX, length, f.cgY, length, f.cgHeight, length});
  if (f.foundationType == kStratumFooting) {
    context.io.Write(report,
                   "1X,'DEPTH OF EMBEDMENT  ............',F12.5,1X,A2,/,1X,'DEPTH OF LAYER  "
                   "................',F12.5,1X,A2",
                   {f.stratumEmbedment, length, f.stratumDepth, length});
  }
}

}  // namespace

void ReadFoundationConstants(RunContext& context, AnalysisModel& model) {
  FoundationModel& f = model.foundation;
  const int type = f.foundationType;

  bool centreOk = false;
  {
    ExpectNumbers record(context, model, "CONS (centre of gravity x, y, height)", 3);
    // The && chain stops at the first failed read, so the later values are not attempted.
    centreOk = ReadNumber(context, model, f.cgX) && ReadNumber(context, model, f.cgY) && ReadNumber(context, model, f.cgHeight);
  }
  // A failed centre read skips the type-specific record entirely.
  if (!centreOk) {
    ReportInputMessage(context, model, DiagnosticSeverity::kError,
                       "/,/,' ERROR ENCOUNTERED WHILE READING CENTRE OF',' GRAVITY VARIABLES',/,' PROGRAM WILL NOT "
                       "EXECUTE'");
    model.run.fatalInputError = kFlagSet;
  } else {
    bool readOk = true;
    if (type == kStratumFooting) {
      {
        ExpectNumbers record(context, model, "CONS of a stratum (embedment, depth of layer)", 2);
        readOk = ReadNumber(context, model, f.stratumEmbedment) && ReadNumber(context, model, f.stratumDepth);
      }
      // The embedment ratios divide by the depth of the layer.
      if (readOk && CheckPhysical(context, model, f.stratumDepth, Allowed::kPositive, "DEPTH OF THE STRATUM LAYER", 0)) {
        // Embedment ratios beyond the range of the stratum formulas.
        const double embedmentToRadius = f.stratumEmbedment / f.footingRadius;
        const double embedmentToDepth = f.stratumEmbedment / f.stratumDepth;
        // The comparisons are strict, so E/R of exactly 1.5 or E/H of exactly 0.75 passes.
        if (embedmentToRadius > 1.5 || embedmentToDepth > 0.75) {
          ReportInputMessage(context, model, DiagnosticSeverity::kError,
                             "/,/,1X,'THE STRATUM OPTION IS NOT GOOD FOR THIS CASE',/,1X,'CHECK YOUR E/R,E/H,R/H "
                             "VALUES'",
                             {}, "the stratum formulas hold for E/R up to 1.5 and E/H up to 0.75");
          model.run.fatalInputError = kFlagSet;
        }
      }
    } else if (type == kPileFoundation || type == kMultilayerFooting) {
      {
        ExpectNumbers record(context, model, "CONS of a pile or multilayer body (7 constants)", 7);
        readOk = ReadNumber(context, model, f.pileLength) && ReadNumber(context, model, f.unitWeight) &&
                 ReadNumber(context, model, f.staticLoad) && ReadNumber(context, model, f.poissonRatio) &&
                 ReadNumber(context, model, f.materialDamping) && ReadNumber(context, model, f.rigidityCoefficient) &&
                 ReadNumber(context, model, f.youngsModulus);
      }
      // Each check writes its own message. Static load and the rigidity coefficient get no range
      // check here.
      if (readOk) {
        const bool pile = type == kPileFoundation;
        CheckPhysical(context, model, f.pileLength, Allowed::kPositive, pile ? "PILE LENGTH" : "TOTAL LENGTH OF THE BODY", 6);
        CheckPhysical(context, model, f.unitWeight, Allowed::kPositive,
                      pile ? "UNIT WEIGHT OF THE PILE" : "UNIT WEIGHT OF THE BODY", 5);
        CheckPhysical(context, model, f.poissonRatio, Allowed::kPoisson,
                      pile ? "POISSON'S RATIO OF THE PILE" : "POISSON'S RATIO OF THE BODY", 3);
        CheckPhysical(context, model, f.materialDamping, Allowed::kNotNegative,
                      pile ? "DAMPING RATIO OF THE PILE" : "DAMPING RATIO OF THE BODY", 2);
        const bool modulus = CheckPhysical(context, model, f.youngsModulus, Allowed::kPositive,
                                           pile ? "YOUNG'S MODULUS OF THE PILE" : "YOUNG'S MODULUS OF THE BODY", 0);
        // The plausibility warning is only for piles, and only once the modulus has passed as
        // positive.
        if (modulus && pile) WarnImplausiblePileModulus(context, model, f.youngsModulus, 0);
      }
    }
    // readOk stays true for a half-space footing, which reads no further record.
    if (!readOk) {
      ReportInputMessage(context, model, DiagnosticSeverity::kError,
                         "/,/,' ERROR ENCOUNTERED WHILE READING FOUNDATION',' CONSTANTS',/,' PROGRAM WILL NOT "
                         "EXECUTE'");
      model.run.fatalInputError = kFlagSet;
    }
  }

  // The echo runs whether or not reading failed, so it can show values left from before the read.
  if (model.run.echoInput != kFlagSet) return;
  if (type == kPileFoundation || type == kMultilayerFooting) {
    EchoBodyConstants(context, model);
  } else if (type == kHalfSpaceFooting || type == kStratumFooting) {
    EchoFootingConstants(context, model);
  }
}

}  // namespace trema
