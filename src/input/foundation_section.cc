#include "input/foundation_section.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "input/foundation_constants.h"
#include "input/geometry.h"
#include "input/input_messages.h"
#include "input/item_reader.h"
#include "input/mass_section.h"
#include "input/pile_elements.h"

namespace trema {

namespace {

// The items of the section, in the order the deck must give them.
enum class Step { kType, kGeometry, kMass, kSoilMedia, kHead, kPiles, kConstants, kElements, kTip, kOptions, kDone };

class FoundationReader {
 public:
  FoundationReader(RunContext& context, AnalysisModel& model)
      : context_(context), model_(model), f_(model.foundation), report_(model.run.reportChannel) {}

  void Read() {
    Step step = Step::kType;
    while (step != Step::kDone) {
      switch (step) {
        case Step::kType: step = ReadType(); break;
        case Step::kGeometry: step = ReadGeometryItem(); break;
        case Step::kMass: step = ReadMass(); break;
        case Step::kSoilMedia: step = ReadSoilMedia(); break;
        case Step::kHead: step = ReadHead(); break;
        case Step::kPiles: step = ReadPiles(); break;
        case Step::kConstants: step = ReadConstants(); break;
        case Step::kElements: step = ReadElements(); break;
        case Step::kTip: step = ReadTip(); break;
        case Step::kOptions: step = ReadOptions(); break;
        case Step::kDone: break;
      }
    }
    if (f_.foundationType == kPileFoundation && model_.run.fatalInputError == kFlagClear) CheckCoincidentPiles();
  }

 private:
  bool Echo() const { return model_.run.echoInput == kFlagSet; }

  int ReadWord() {
    int index = 0;
    int status = 0;
    ReadKeyword(context_, model_, index, status, word_);
    return index;
  }

  // Reads one number; status as READIT's.
  int ReadNumber(double& number) {
    int status = 0;
    Cell unused;
    READIT(context_, model_, kReadNumber, number, unused, status);
    return status;
  }

  void StepBack() {
    double unused = 0.0;
    Cell word;
    int status = 0;
    READIT(context_, model_, kStepBack, unused, word, status);
  }

  // Every error of the section ends it: the message, the refusal and back to
  // the keyword dispatcher, which goes on with the next item of the deck.
  Step Fail(std::string_view layout, bool withWord, std::string hint = {}) {
    if (withWord) {
      ReportInputMessage(context_, model_, DiagnosticSeverity::kError, layout, {word_}, std::move(hint));
    } else {
      ReportInputMessage(context_, model_, DiagnosticSeverity::kError, layout, {}, std::move(hint));
    }
    ContinueInputMessage(context_, model_, "' PROGRAM WILL NOT EXECUTE'");
    model_.run.fatalInputError = kFlagSet;
    return Step::kDone;
  }

  static std::string CountHint(double count, int limit) {
    return "the count read is " + std::to_string(NearestInt(count)) + "; at most " + std::to_string(limit) +
           " are allowed";
  }

  Step ReadType() {
    switch (ReadWord()) {
      case kKwPile:
        f_.foundationType = kPileFoundation;
        if (Echo()) context_.io.Write(report_, "/,/,1X,'FOUNDATION TYPE - PILE',/,1X,15(,'*',)");
        break;
      case kKwHalf:
        f_.foundationType = kHalfSpaceFooting;
        if (Echo()) context_.io.Write(report_, "/,/,1X,'FOUNDATION TYPE - HALF-SPACE',/,1X,15(,'*',)");
        break;
      case kKwStra:
        f_.foundationType = kStratumFooting;
        if (Echo()) context_.io.Write(report_, "/,/,1X,'FOUNDATION TYPE - STRATUM',/,1X,15(,'*',)");
        break;
      case kKwMult:
        f_.foundationType = kMultilayerFooting;
        if (Echo()) context_.io.Write(report_, "/,/,1X,'FOUNDATION TYPE - MULTILAYER',/,1X,15(,'*',)");
        break;
      default:
        return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR FOUNDATION TYPE'", true);
    }
    return Step::kGeometry;
  }

  Step ReadGeometryItem() { return TakeGeometryWord(ReadWord()); }

  // The geometry word has been read (also when INTE lacked its number and the
  // word after it is taken as a geometry word).
  Step TakeGeometryWord(int index) {
    if (index == kKwCirc) {
      f_.geometryType = kCircularGeometry;
    } else if (index == kKwRect) {
      f_.geometryType = kRectangularGeometry;
    } else {
      return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR GEOMETRY TYPE'", true);
    }
    ReadGeometry(context_, model_);
    if (f_.foundationType == kHalfSpaceFooting || f_.foundationType == kStratumFooting) model_.soil.soilMediaKind = kLayeredSoil;
    return Step::kMass;
  }

  Step ReadMass() {
    if (ReadWord() != kKwMass) return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR MASS INFORMATION'", true);
    ReadMassSection(context_, model_);
    if (f_.foundationType == kHalfSpaceFooting || f_.foundationType == kStratumFooting) return Step::kConstants;
    return Step::kSoilMedia;
  }

  Step ReadSoilMedia() {
    const int index = ReadWord();
    if (index == kKwPara) {
      if (f_.foundationType == kMultilayerFooting) {
        return Fail("/,/,' MULTILAYER FOUNDATION IS NOT ALLOWED A PARABOLIC',' SOIL MEDIA'", false);
      }
      model_.soil.soilMediaKind = kParabolicSoil;
      if (Echo()) context_.io.Write(report_, "/,/,1X,'SOIL MEDIA IS PARABOLIC',/,1X,23(,'*',)");
      return Step::kHead;
    }
    if (index != kKwLaye) return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR SOIL MEDIA TYPE'", true);

    model_.soil.soilMediaKind = kLayeredSoil;
    double layers = 0.0;
    if (ReadNumber(layers) != 1) return Fail("/,/,' ERROR ENCOUNTERED WHILE READING NUMBER OF LAYERS'", false);
    // The per-layer arrays hold 30 layers; the count as read is tested, so
    // 30.2 is refused although it rounds to 30.
    if (layers > static_cast<double>(kMaxLayers)) {
      return Fail("/,/,1X,'ERROR - NUMBER OF LAYERS EXCEEDS 30'", false, CountHint(layers, kMaxLayers));
    }
    model_.soil.layerCount = layers;
    if (Echo()) {
      context_.io.Write(report_, "/,/,1X,'NUMBER OF LAYERS OR ELEMENTS - ',I3,/,1X,28(,'*',)", {NearestInt(layers)});
    }
    return Step::kHead;
  }

  Step ReadHead() {
    if (f_.foundationType == kMultilayerFooting) {
      f_.headFixed = 1.0;
      return Step::kConstants;
    }
    const int index = ReadWord();
    if (index == kKwFixe) {
      f_.headFixed = 1.0;
    } else if (index == kKwPinn) {
      f_.headFixed = 0.0;
      if (Echo()) context_.io.Write(report_, "/,/,1X,'PILES ARE PINNED AT BUTT',/,1X,24(,'*',)");
    } else {
      return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR FIXED OR PINNED INFOR   MATION'", true);
    }
    return Step::kPiles;
  }

  Step ReadPiles() {
    double count = 0.0;
    if (ReadNumber(count) != 1) return Fail("/,/,' ERROR ENCOUNTERED WHILE READING NUMBER OF PILES'", false);
    f_.pileCount = count;
    // The per-pile arrays hold 500 piles; the count as read is tested.
    if (count > static_cast<double>(kMaxPiles)) {
      return Fail("/,/,1X,'ERROR - NUMBER OF PILES EXCEEDS 500'", false, CountHint(count, kMaxPiles));
    }

    const int piles = std::clamp(NearestInt(count), 0, kMaxPiles);
    ExpectRows(context_, model_, "the number of piles", piles, 3);
    pileRowItems_.clear();
    for (int k = 0; k < piles; ++k) {
      const auto i = static_cast<std::size_t>(k);
      pileRowItems_.push_back(context_.io.RecordPosition(model_.run.inputChannel));
      double number = 0.0;
      ExpectNumbers row(context_, model_, "a pile row (number, x, y)", 3);
      if (ReadNumber(number) != 1) return Fail("/,/,' ERROR ENCOUNTERED WHILE READING PILE NUMBER'", false);
      double x = 0.0;
      if (ReadNumber(x) != 1) return Fail("/,/,' ERROR ENCOUNTERED WHILE READING PILE X-LOCATOR'", false);
      f_.pileX[i] = x;
      double y = 0.0;
      if (ReadNumber(y) != 1) return Fail("/,/,' ERROR ENCOUNTERED WHILE READING PILE Y-LOCATOR'", false);
      f_.pileY[i] = y;
    }

    if (Echo()) {
      const std::string& length = model_.units.lengthLabel;
      context_.io.Write(report_,
                      "/,/,1X,'LOCATION OF PILES',/,1X,17(,'*',),/,/,1X,'PILE       X           Y',/,1X,' NO.     "
                      "LOCATION    LOCATION',/,13X,A2,11X,A2",
                      {length, length});
      FieldValues rows;
      for (int k = 0; k < piles; ++k) {
        const auto i = static_cast<std::size_t>(k);
        rows.emplace_back(k + 1);
        rows.emplace_back(f_.pileX[i]);
        rows.emplace_back(f_.pileY[i]);
      }
      context_.io.Write(report_, "1X,I3,6X,F7.3,5X,F7.3", rows);
    }
    return Step::kConstants;
  }

  Step ReadConstants() {
    if (ReadWord() != kKwCons) return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR CONSTANT INFORMATION'", true);
    ReadFoundationConstants(context_, model_);
    if (f_.foundationType == kHalfSpaceFooting || f_.foundationType == kStratumFooting) return Step::kDone;
    return Step::kElements;
  }

  Step ReadElements() {
    if (ReadWord() != kKwElem) return Fail("/,/,' INVALID KEYWORD - ',A4,' FOR ELEMENT INFORMATION'", true);
    ReadPileElements(context_, model_);
    return Step::kTip;
  }

  // The tip condition is optional: any other word is left for the options or
  // for the dispatcher.
  Step ReadTip() {
    const int index = ReadWord();
    if (index == kKwEnd) {
      f_.endBearing = kFlagSet;
      if (Echo()) context_.io.Write(report_, "/,/,1X,'PILE TIP CONDITION : END-BEARING',/,1X,32(,'*',)");
    } else if (index != kKwFloa) {
      StepBack();
    }
    return f_.foundationType == kMultilayerFooting ? Step::kDone : Step::kOptions;
  }

  // Battered piles and pile-soil-pile interaction, in either order; the
  // section ends after the second of them or at any other word.
  Step ReadOptions() {
    const int index = ReadWord();
    if (index == kKwBatt) {
      f_.batteredOn = kFlagSet;
      ReadBatteredPiles(context_, model_);
      return f_.interactionOn == kFlagSet ? Step::kDone : Step::kOptions;
    }
    if (index != kKwInte) {
      StepBack();
      return Step::kDone;
    }

    f_.interactionOn = kFlagSet;
    double count = 0.0;
    if (ReadNumber(count) == -1) {
      // Without its number, the word that follows is taken as a geometry
      // word: anything but CIRC or RECT ends the section with that error.
      return TakeGeometryWord(ReadWord());
    }
    f_.interactionCount = NearestInt(count);
    if (Echo()) context_.io.Write(report_, "/,/,1X,'PILE-SOIL-PILE INTERACTION IS CONSIDERED',/,1X,40(,'*',)");
    // A tip condition after INTE is taken without effect.
    const int next = ReadWord();
    if (next != kKwFloa && next != kKwEnd) StepBack();
    return f_.batteredOn == kFlagSet ? Step::kDone : Step::kOptions;
  }

  // Two piles typed at one position. With interaction the run is refused:
  // the interaction factors of a pair are functions of its spacing over the
  // diameter, which have no meaning at zero. Without it the group's
  // impedance is the sum of the piles' and can be computed, but a second
  // pile on the first is almost surely a typing error: a warning. Each pile
  // is named with the first one before it at its position (pile numbers as
  // the echo counts them, from 1).
  void CheckCoincidentPiles() {
    const int piles = std::min(static_cast<int>(pileRowItems_.size()), kMaxPiles);
    std::vector<int> order(static_cast<std::size_t>(piles));
    for (int k = 0; k < piles; ++k) order[static_cast<std::size_t>(k)] = k;
    const auto at = [this](int k) {
      return std::make_pair(f_.pileX[static_cast<std::size_t>(k)], f_.pileY[static_cast<std::size_t>(k)]);
    };
    std::stable_sort(order.begin(), order.end(), [&at](int a, int b) { return at(a) < at(b); });
    for (std::size_t n = 1; n < order.size(); ++n) {
      std::size_t first = n;
      while (first > 0 && at(order[first - 1]) == at(order[n])) --first;
      if (first == n) continue;
      const int earlier = order[first];
      const int pile = order[n];
      const std::size_t item = pileRowItems_[static_cast<std::size_t>(pile)];
      const std::string hint = "piles " + std::to_string(earlier + 1) + " and " + std::to_string(pile + 1) +
                               " are both at x = " + Plain(at(pile).first) + ", y = " + Plain(at(pile).second) +
                               ": give each pile its own position";
      if (f_.interactionOn == kFlagSet) {
        const FieldValue values[] = {earlier + 1, pile + 1};
        ReportItemMessage(context_, model_, DiagnosticSeverity::kError, item,
                          "/,/,' *** INPUT ERROR ***    PILES ',I3,' AND ',I3,' ARE AT THE SAME POSITION',/,"
                          "' PILE-SOIL-PILE INTERACTION NEEDS A SPACING ABOVE ZERO',/,' PROGRAM WILL NOT EXECUTE'",
                          values, hint + " (interaction factors have no meaning at zero spacing)");
        model_.run.fatalInputError = kFlagSet;
        return;
      }
      NoteItemWarning(context_, model_, item,
                      "PILES " + std::to_string(earlier + 1) + " AND " + std::to_string(pile + 1) +
                          " ARE AT THE SAME POSITION - THEIR IMPEDANCES ARE ADDED",
                      hint);
    }
  }

  static std::string Plain(double value) {
    char text[48];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
  }

  RunContext& context_;
  AnalysisModel& model_;
  FoundationModel& f_;
  std::vector<std::size_t> pileRowItems_;  // work record index of each pile row's first number
  const int report_;
  Cell word_;  // the word read last, for the messages
};

}  // namespace

// Reads the FOUNDATION section: type, geometry, masses, soil media, pile
// heads and locations, constants, elements, tip condition, batter and
// interaction, in this order, as far as the foundation type needs them.
void ReadFoundationSection(RunContext& context, AnalysisModel& model) {
  model.run.keywordCount = kKeywordCount;
  FoundationReader(context, model).Read();
}

}  // namespace trema
