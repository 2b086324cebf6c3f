#include "input/foundation_constants.h"

#include <string>

#include "input/item_reader.h"

namespace trema {

namespace {

void EchoBodyConstants(AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const UnitSystem& u = model.units;
  const int report = model.run.reportChannel;
  if (f.foundationType == kPileFoundation) {
    model.io.Write(report, "/,/,1X,'PILE PROPERTIES',/,1X,15(,'*',)");
  } else {
    model.io.Write(report, "/,/,1X,'FOUNDATION PROPERTIES',/,1X,21(,'*',)");
  }
  model.io.Write(report,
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

void EchoFootingConstants(AnalysisModel& model) {
  const FoundationModel& f = model.foundation;
  const std::string& length = model.units.lengthLabel;
  const int report = model.run.reportChannel;
  if (f.foundationType == kStratumFooting) {
    model.io.Write(report, "/,/,1X,'STRATUM PROPERTIES',/,1X,18(,'*',)");
  } else {
    model.io.Write(report, "/,/,1X,'HALF-SPACE FOUNDATION',/,1X,21(,'*',)");
  }
  model.io.Write(report,
                 "/,1X,'X-LOCATION CENTRE OF GRAV  .....',F12.5,1X,A2,/,1X,'Y-LOCATION CENTRE OF GRAV  .....',"
                 "F12.5,1X,A2,/,1X,'HEIGHT OF CENTRE OF GRAV  ......',F12.5,1X,A2",
                 {f.cgX, length, f.cgY, length, f.cgHeight, length});
  if (f.foundationType == kStratumFooting) {
    model.io.Write(report,
                   "1X,'DEPTH OF EMBEDMENT  ............',F12.5,1X,A2,/,1X,'DEPTH OF LAYER  "
                   "................',F12.5,1X,A2",
                   {f.stratumEmbedment, length, f.stratumDepth, length});
  }
}

}  // namespace

void ReadFoundationConstants(AnalysisModel& model) {
  FoundationModel& f = model.foundation;
  const int report = model.run.reportChannel;
  const int type = f.foundationType;

  if (!(ReadNumber(model, f.cgX) && ReadNumber(model, f.cgY) && ReadNumber(model, f.cgHeight))) {
    model.io.Write(report,
                   "/,/,' ERROR ENCOUNTERED WHILE READING CENTRE OF',' GRAVITY VARIABLES',/,' PROGRAM WILL NOT "
                   "EXECUTE'");
    model.run.fatalInputError = 1;
  } else {
    bool readOk = true;
    if (type == kStratumFooting) {
      readOk = ReadNumber(model, f.stratumEmbedment) && ReadNumber(model, f.stratumDepth);
      if (readOk) {
        // Embedment ratios beyond the range of the stratum formulas.
        const double embedmentToRadius = f.stratumEmbedment / f.footingRadius;
        const double embedmentToDepth = f.stratumEmbedment / f.stratumDepth;
        if (embedmentToRadius > 1.5 || embedmentToDepth > 0.75) {
          model.io.Write(report,
                         "/,/,1X,'THE STRATUM OPTION IS NOT GOOD FOR THIS CASE',/,1X,'CHECK YOUR E/R,E/H,R/H "
                         "VALUES'");
          model.run.fatalInputError = 1;
        }
      }
    } else if (type == kPileFoundation || type == kMultilayerFooting) {
      readOk = ReadNumber(model, f.pileLength) && ReadNumber(model, f.unitWeight) &&
               ReadNumber(model, f.staticLoad) && ReadNumber(model, f.poissonRatio) &&
               ReadNumber(model, f.materialDamping) && ReadNumber(model, f.rigidityCoefficient) &&
               ReadNumber(model, f.youngsModulus);
    }
    if (!readOk) {
      model.io.Write(report,
                     "/,/,' ERROR ENCOUNTERED WHILE READING FOUNDATION',' CONSTANTS',/,' PROGRAM WILL NOT "
                     "EXECUTE'");
      model.run.fatalInputError = 1;
    }
  }

  if (model.run.echoInput != 1) return;
  if (type == kPileFoundation || type == kMultilayerFooting) {
    EchoBodyConstants(model);
  } else if (type == kHalfSpaceFooting || type == kStratumFooting) {
    EchoFootingConstants(model);
  }
}

}  // namespace trema
