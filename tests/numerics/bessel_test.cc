#include "numerics/bessel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "support/bit_digest.h"
#include "support/closeness.h"

namespace trema {
namespace {

// Reference values given to some digits are checked part by part to the
// relative precision those digits carry; identities and values with a part
// that is tiny beside the other, each part against the modulus.
using testing::PartsClose;
using testing::PartsCloseToModulus;

// The values of this method (single-precision logarithm and ratios in the
// series, the partly real-valued asymptotic chain), which differ from the true
// functions by up to about 5e-4 (see AccuracyEnvelopeAgainstTrueFunctions),
// pinned to ten digits: any change of the arithmetic shows here.
TEST(BesselK, AlgorithmValuesArePinned) {
  struct Case {
    Complex z;
    Complex k0;
    Complex k1;
  };
  const Case cases[] = {
      // begin generated: bessel_method (tests/reference/generate_reference_values.py)
      {{0.0, 0.5}, {0.6982483911, -1.474144967}, {-0.380554414, -2.311383429}},
      {{0.01, 0.5}, {0.7018578391, -1.451069225}, {-0.3413391079, -2.303514148}},
      {{0.1, 0.05}, {2.314302969, -0.4562403401}, {7.847966253, -4.047289818}},
      {{1.0, 1.0}, {0.08019773232, -0.357277483}, {0.02456829563, -0.4597194618}},
      {{2.0, 0.0}, {0.1138938602, 0.0}, {0.1398658854, 0.0}},
      {{9.5, 0.0}, {3.006013712e-5, 0.0}, {3.159884626e-5, 0.0}},
      {{12.0, 3.0}, {-2.168465591e-6, -4.679744056e-8}, {-2.252357231e-6, -2.693022785e-8}},
      {{20.0, 5.0}, {2.247720475e-10, 5.191124057e-10}, {2.33090417e-10, 5.298519234e-10}},
      // end generated: bessel_method
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "z = " << c.z);
    // Ten printed digits: each part to 1e-9 of its own size.
    const Complex k0 = BesselK0(c.z);
    const Complex k1 = BesselK1(c.z);
    EXPECT_TRUE(PartsClose(k0, c.k0, 1e-9));
    EXPECT_TRUE(PartsClose(k1, c.k1, 1e-9));
  }
}

// How far the method strays from the true K0 and K1 (computed with mpmath by
// tests/reference/generate_reference_values.py) over the arguments the layer
// reactions pass, x = i b / sqrt(1 + i D) (eta x, eta the ratio of the wave
// velocities, has the same form with a smaller b): b from 0.01 to 40, the loss
// factor D from 0 to 0.3. Relative to the modulus of the true value:
// - |z| <= 3: the float logarithm and ratios of the series, 2e-7 (worst 1.2e-7);
// - 3 < |z| <= 9: that error grows with I0(z)/K0(z), 1e-4 (worst 7.7e-5, K0 at
//   the cut-off for D = 0.3);
// - |z| > 9: the asymptotic chain keeps only the real part of the w^2 term and
//   drops w^3, 0.045/|z|^2 (worst 5.3e-4, K1 just above the cut-off, b = 9.2,
//   D = 0.3, where the error of the method is largest overall).
// The generator's --envelope option prints these maxima.
TEST(BesselK, AccuracyEnvelopeAgainstTrueFunctions) {
  struct Case {
    Complex z;
    Complex k0;
    Complex k1;
  };
  const Case cases[] = {
      // begin generated: bessel_true (tests/reference/generate_reference_values.py)
      // D = 0.0
      {{0.0, 0.01},
       {4.720958675076007, -1.570757057132163}, {-0.00785388345961312, -100.02610513531604}},
      {{0.0, 0.05},
       {3.1090944496684036, -1.5698147324780765}, {-0.03925763760182008, -20.090257523120357}},
      {{0.0, 0.2},
       {1.698196269260531, -1.5551275898291461}, {-0.15629554242274568, -5.22105208223518}},
      {{0.0, 0.5},
       {0.6982483937838542, -1.4741449260217836}, {-0.3805544034139568, -2.3113834293865154}},
      {{0.0, 1.0},
       {-0.138633715204054, -1.2019697153172064}, {-0.6912298436920843, -1.2271262301435715}},
      {{0.0, 2.0},
       {-0.8016962318836942, -0.35168681347830044}, {-0.9059172095959896, -0.16812615031243094}},
      {{0.0, 3.0},
       {-0.5919546114807112, 0.40848865553578917}, {-0.5325925666194442, 0.5099973938672053}},
      {{0.0, 5.0},
       {0.4846183524926667, 0.27896835603119585}, {0.5145601060633136, 0.23226288250728622}},
      {{0.0, 7.0},
       {0.040761762504960344, -0.47136341587941005}, {0.00735576192509772, -0.47542858415874995}},
      {{0.0, 8.5},
       {-0.424437186989807, -0.06587802274340762}, {-0.4290189773062128, -0.04110566547629594}},
      {{0.0, 9.0},
       {-0.3925996475973611, 0.14189570463218024}, {-0.38533485326887296, 0.16385695155017135}},
      {{0.0, 9.2},
       {-0.35263385891330984, 0.21480383849263412}, {-0.3415047166252935, 0.2342258195465627}},
      {{0.0, 10.0},
       {-0.08744806507746215, 0.3863149954276729}, {-0.06828682999773446, 0.39115251365955617}},
      {{0.0, 12.0},
       {0.3538019433432087, -0.07491019422704633}, {0.3509898909668333, -0.08969124230707634}},
      {{0.0, 16.0},
       {-0.1504995622809396, 0.2747308229733136}, {-0.14199555148140963, 0.2795627416307372}},
      {{0.0, 25.0},
       {0.19988294079332003, -0.1512155095622354}, {0.19689971160354292, -0.15524174565877832}},
      {{0.0, 40.0},
       {-0.19782046132482642, -0.011571884669619845}, {-0.19798052700884547, -0.009100417663755014}},
      // D = 0.05
      {{0.0002496101424100778, 0.009990642054672486},
       {4.721585163657815, -1.5457714458932017}, {2.4908461766037084, -100.05711652514091}},
      {{0.001248050712050389, 0.04995321027336243},
       {3.109772857004675, -1.5447254086487552}, {0.45899506257601175, -20.09547017075369}},
      {{0.004992202848201556, 0.1998128410934497},
       {1.6996487839007968, -1.5290842335039057}, {-0.03415351413615776, -5.218673169060653}},
      {{0.01248050712050389, 0.49953210273362425},
       {0.7037696617564847, -1.4455130785131842}, {-0.33120699755525473, -2.3031664393435216}},
      {{0.02496101424100778, 0.9990642054672485},
       {-0.12066737821910553, -1.1721169227869292}, {-0.6568014597941867, -1.2152168478856407}},
      {{0.04992202848201556, 1.998128410934497},
       {-0.757236889128334, -0.3447883031851589}, {-0.8626361615150074, -0.17439022059127315}},
      {{0.07488304272302333, 2.9971926164017457},
       {-0.5545478208262512, 0.3704898513634586}, {-0.5032865806882982, 0.46661511298549424}},
      {{0.1248050712050389, 4.995321027336242},
       {0.4233750355656559, 0.25342898101793243}, {0.4514781750004931, 0.21337138427761282}},
      {{0.17472709968705447, 6.99344943827074},
       {0.041729926704108106, -0.39502827769468}, {0.01386476630440406, -0.3996645354680437}},
      {{0.21216862104856613, 8.492045746471613},
       {-0.3421216032308236, -0.06027520461869254}, {-0.346729590381982, -0.04042922728382546}},
      {{0.22464912816907, 8.991577849205237},
       {-0.3158961470989188, 0.10677068466619569}, {-0.31090160738774436, 0.12455904287620204}},
      {{0.22964133101727155, 9.191390690298686},
       {-0.28380824695737983, 0.1647842611413172}, {-0.27568116038614876, 0.18061035955885157}},
      {{0.2496101424100778, 9.990642054672485},
       {-0.07468249743599571, 0.2994227934108884}, {-0.05994574621694363, 0.3038847260494137}},
      {{0.29953217089209333, 11.988770465606983},
       {0.263482068184317, -0.04929342331274307}, {0.2619324383350118, -0.06033885095846383}},
      {{0.3993762278561245, 15.985027287475976},
       {-0.10597843507676037, 0.18145357821217606}, {-0.10045005276745786, 0.18499007141533116}},
      {{0.6240253560251945, 24.976605136681215},
       {0.10995204841795612, -0.07713924703874739}, {0.10848699217613926, -0.07939090767248169}},
      {{0.9984405696403112, 39.96256821868994},
       {-0.07260109003349234, -0.00789730950633784}, {-0.07272812767069631, -0.006993019295916586}},
      // D = 0.1
      {{0.0004968994017403842, 0.009962771201104085},
       {4.723451377012281, -1.5209101860961274}, {4.984903034792323, -100.15025389028679}},
      {{0.002484497008701921, 0.04981385600552043},
       {3.1117000132667516, -1.5197664550912597}, {0.9563999726068156, -20.113018573977783}},
      {{0.009937988034807685, 0.1992554240220817},
       {1.7024252080572964, -1.503254777235492}, {0.08805331560694331, -5.2192826688038885}},
      {{0.024844970087019205, 0.4981385600552043},
       {0.7107620297305193, -1.4175020958226334}, {-0.28136517804735345, -2.2963797790346296}},
      {{0.04968994017403841, 0.9962771201104086},
       {-0.10148394256029654, -1.1439718171677054}, {-0.6219424230272115, -1.2050358266050747}},
      {{0.09937988034807682, 1.9925542402208172},
       {-0.7146002386259207, -0.3406441434452767}, {-0.821466442175672, -0.18279754301117593}},
      {{0.14906982052211526, 2.9888313603312255},
       {-0.5218662664791096, 0.3333463048857414}, {-0.4782932415962792, 0.4246640971410669}},
      {{0.24844970087019205, 4.981385600552043},
       {0.36824632901489457, 0.23378509918298357}, {0.39487646767791684, 0.1996560646601433}},
      {{0.3478295812182689, 6.97393984077286},
       {0.04569664714021657, -0.3311160873404584}, {0.02248310643310303, -0.3363425971959454}},
      {{0.42236449147932653, 8.468355520938474},
       {-0.27547851404877505, -0.058854783214828246}, {-0.28019205293062005, -0.04300036667611115}},
      {{0.4472094615663457, 8.966494080993677},
       {-0.2560412377210834, 0.07597425811439762}, {-0.2529311626335616, 0.09046029972768893}},
      {{0.4571474496011534, 9.165749505015759},
       {-0.23102537482316873, 0.12263341452272532}, {-0.22534569238186197, 0.13564419194269348}},
      {{0.4968994017403841, 9.962771201104086},
       {-0.06773149967988275, 0.2314299744405834}, {-0.05645295793405014, 0.2356631185508869}},
      {{0.596279282088461, 11.955325441324902},
       {0.1974351203137905, -0.027638794983491873}, {0.19686471774285064, -0.03592575894069989}},
      {{0.7950390427846146, 15.940433921766537},
       {-0.07825139931954841, 0.11798337864793766}, {-0.07472880743841351, 0.12066651433831492}},
      {{1.2422485043509603, 24.906928002760214},
       {0.06251340479949345, -0.03660043323978865}, {0.061856335779671555, -0.03789433294110647}},
      {{1.9875976069615364, 39.851084804416345},
       {-0.026452194591071485, -0.006256773424330988}, {-0.026549009685902417, -0.005930358714047509}},
      // D = 0.2
      {{0.0009757616038884344, 0.009854235478283896},
       {4.730776195926127, -1.4720356080129389}, {9.94104984713611, -100.51893275496938}},
      {{0.004878808019442173, 0.04927117739141948},
       {3.119169405479954, -1.4707187978745386}, {1.9450910982044778, -20.184373117160092}},
      {{0.01951523207776869, 0.19708470956567792},
       {1.7117639293341662, -1.452746293802072}, {0.3317729110159461, -5.229413209634169}},
      {{0.04878808019442172, 0.4927117739141948},
       {0.7287389357850017, -1.363865749564028}, {-0.1807455946124325, -2.2872438715919023}},
      {{0.09757616038884344, 0.9854235478283896},
       {-0.060385075112746836, -1.0929854154037273}, {-0.5517241599494824, -1.1897871249221985}},
      {{0.19515232077768688, 1.9708470956567792},
       {-0.6353711780107121, -0.339058538243077}, {-0.7457529001381039, -0.2045441041749221}},
      {{0.2927284811665303, 2.9562706434851687},
       {-0.468500941454461, 0.26318046804904405}, {-0.43901614059611904, 0.34627240633386547}},
      {{0.48788080194421724, 4.927117739141948},
       {0.27518307275020265, 0.20670079307504316}, {0.2995592966639609, 0.1825244295961102}},
      {{0.6830331227219041, 6.897964834798727},
       {0.0564002543360356, -0.23299717635280073}, {0.04040183491709264, -0.23920999194064035}},
      {{0.8293973633051692, 8.37610015654131},
       {-0.1780820839105609, -0.06042916321260512}, {-0.18295686410875484, -0.05044831160683741}},
      {{0.878185443499591, 8.868811930455506},
       {-0.17168048911140674, 0.028827078565491535}, {-0.1712854280723136, 0.03853455766055692}},
      {{0.8977006755773596, 9.065896640021183},
       {-0.15781583095375334, 0.06007641190952649}, {-0.15563646291636013, 0.06903596324764684}},
      {{0.9757616038884345, 9.854235478283895},
       {-0.06077872144932434, 0.136957467712789}, {-0.05432176754264663, 0.14083466282589693}},
      {{1.170913924666121, 11.825082573940675},
       {0.11256213945041625, 0.001754486870780014}, {0.11319625078805359, -0.002923022583985409}},
      {{1.561218566221495, 15.766776765254233},
       {-0.046603108784222434, 0.04675969946336186}, {-0.04530767784333866, 0.048385043717446896}},
      {{2.439404009721086, 24.63558869570974},
       {0.021357531931988052, -0.00508857628336819}, {0.021302215789247018, -0.0055279492504146975}},
      {{3.903046415553738, 39.41694191313558},
       {-0.003096175244834718, -0.0025597864286109884}, {-0.003132376818962751, -0.002524329632573271}},
      // D = 0.3
      {{0.0014211807161758306, 0.009683123147728998},
       {4.742524219787588, -1.4249957315547126}, {14.82693757780313, -101.11914329758889}},
      {{0.007105903580879154, 0.04841561573864499},
       {3.1310836685273613, -1.4235401508586967}, {2.920129114922095, -20.30181887315766}},
      {{0.028423614323516616, 0.19366246295457995},
       {1.725679164428955, -1.404501789653453}, {0.5731516719062365, -5.251068763041644}},
      {{0.07105903580879154, 0.48415615738644985},
       {0.7512067588908053, -1.314063004250217}, {-0.07979456128149563, -2.284059267159958}},
      {{0.14211807161758308, 0.9683123147728997},
       {-0.0170736832884651, -1.049015834754158}, {-0.48199965895087393, -1.1809610126050327}},
      {{0.28423614323516616, 1.9366246295457994},
       {-0.5644767632493588, -0.34400303226628876}, {-0.6787595026851208, -0.23063868843921592}},
      {{0.4263542148527492, 2.904936944318699},
       {-0.4276484551659461, 0.19989260294934147}, {-0.4105673653307898, 0.2761256839058653}},
      {{0.7105903580879153, 4.841561573864499},
       {0.2018864141977055, 0.1892995607906933}, {0.22447988742710637, 0.17297666186383426}},
      {{0.9948265013230816, 6.778186203410297},
       {0.06555618874722753, -0.16376073719898482}, {0.054751737681175444, -0.17054294610295204}},
      {{1.2080036087494561, 8.230654675569648},
       {-0.11384393754895428, -0.06161920003765261}, {-0.11864300361984663, -0.05556468048866949}},
      {{1.2790626445582476, 8.714810832956097},
       {-0.11719047115095195, -0.001308790516579199}, {-0.11839848190042801, 0.0051892586279475945}},
      {{1.3074862588817642, 8.908473295910676},
       {-0.11079983130474558, 0.020481221117730045}, {-0.11073329252443449, 0.026698315531403023}},
      {{1.4211807161758305, 9.683123147728997},
       {-0.05545656887928241, 0.07895699549708657}, {-0.05198034855517158, 0.08241233909769875}},
      {{1.7054168594109969, 11.619747777274796},
       {0.06434813299985706, 0.016051332640024552}, {0.06547017829339802, 0.013474161962975491}},
      {{2.2738891458813293, 15.492997036366395},
       {-0.028722591649608435, 0.01531133469296676}, {-0.02838827647466112, 0.016291969769712096}},
      {{3.552951790439577, 24.20780786932249},
       {0.007079936769401323, 0.0015640447958609758}, {0.007133851923788997, 0.0014263208896619613}},
      {{5.684722864703322, 38.73249259091599},
       {-0.00011640213680960435, -0.000670181561567231}, {-0.0001250790528115973, -0.0006700082526873164}},
      // end generated: bessel_true
  };
  auto envelope = [](double modulus) {
    if (modulus <= 3.0) return 2e-7;
    if (modulus <= 9.0) return 1e-4;
    return 0.045 / (modulus * modulus);
  };
  double worstBeyondCutOff = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "z = " << c.z);
    const double bound = envelope(std::abs(c.z));
    const double error0 = std::abs(BesselK0(c.z) - c.k0) / std::abs(c.k0);
    const double error1 = std::abs(BesselK1(c.z) - c.k1) / std::abs(c.k1);
    EXPECT_LE(error0, bound);
    EXPECT_LE(error1, bound);
    if (std::abs(c.z) > 9.0) worstBeyondCutOff = std::max({worstBeyondCutOff, error0, error1});
  }
  // The method is not exact beyond the cut-off: a true Bessel routine put in
  // its place would change every result of the layer reactions there.
  EXPECT_GT(worstBeyondCutOff, 1e-4);
}

TEST(BesselK, NegativeImaginaryAxisTakesPositivePhase) {
  EXPECT_TRUE(PartsClose(BesselK0({0.0, -4.0}), {0.0266103971, 0.6238416131}, 1e-9));
  EXPECT_TRUE(PartsClose(BesselK1({0.0, -4.0}), {-0.1037404333, -0.6250601865}, 1e-9));
}

TEST(BesselK, CutOffBetweenSeriesAndExpansion) {
  struct Case {
    double x;
    double k0;
  };
  // Near |z| = 9 the series carries the float logarithm times I0 ~ 1e3, so the
  // two sides of the cut-off differ in the leading digit.
  const Case cases[] = {{8.9, 1.069313e-4}, {9.0, 3.348368e-5}, {9.0000001, 5.088576e-5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "x = " << c.x);
    const Complex k0 = BesselK0({c.x, 0.0});
    EXPECT_NEAR(k0.real(), c.k0, 5e-7 * c.k0);
  }
}

TEST(BesselK, WronskianAwayFromCutOff) {
  // I0 K1 + I1 K0 = 1/z holds to the accuracy of the float logarithm (times
  // I0, so only for moderate arguments).
  const Complex points[] = {{0.3, 0.2}, {1.0, 1.0}, {0.0, 2.5}, {3.0, -1.0}};
  for (const Complex z : points) {
    SCOPED_TRACE(::testing::Message() << "z = " << z);
    const Complex w = BesselI0Series(z) * BesselK1(z) + BesselI1Series(z) * BesselK0(z);
    EXPECT_TRUE(PartsCloseToModulus(w * z, {1.0, 0.0}, 1e-6));
  }
}

TEST(BesselI, SeriesValues) {
  EXPECT_TRUE(PartsCloseToModulus(BesselI1Series({0.0, 0.5}), {0.0, 0.242268457675}, 1e-11));
  EXPECT_TRUE(PartsClose(BesselI1Series({1.0, 1.0}), {0.365028028827, 0.614160334923}, 1e-11));
  // Real arguments against the standard library.
  const double xs[] = {0.1, 1.0, 3.0, 8.0};
  for (const double x : xs) {
    SCOPED_TRACE(::testing::Message() << "x = " << x);
    EXPECT_NEAR(BesselI0Series({x, 0.0}).real(), std::cyl_bessel_i(0.0, x), 1e-13 * std::cyl_bessel_i(0.0, x));
    EXPECT_NEAR(BesselI1Series({x, 0.0}).real(), std::cyl_bessel_i(1.0, x), 1e-13 * std::cyl_bessel_i(1.0, x));
    EXPECT_EQ(BesselI0Series({x, 0.0}).imag(), 0.0);
  }
  // On the imaginary axis I0(iy) = J0(y).
  EXPECT_NEAR(BesselI0Series({0.0, 2.0}).real(), std::cyl_bessel_j(0.0, 2.0), 1e-14);
}

TEST(BesselK, ScaledFormsCarryTheDecayingFactor) {
  const Complex points[] = {{0.5, 0.5}, {2.0, -1.0}, {12.0, 3.0}, {20.0, 5.0}};
  for (const Complex z : points) {
    SCOPED_TRACE(::testing::Message() << "z = " << z);
    EXPECT_TRUE(PartsCloseToModulus(BesselK0Scaled(z), BesselK0(z) * std::exp(z), 1e-14));
    EXPECT_TRUE(PartsCloseToModulus(BesselK1Scaled(z), BesselK1(z) * std::exp(z), 1e-14));
  }
  // Where K underflows the scaled values stay finite: e^z K_nu(z) ~ sqrt(pi/2z).
  const Complex far(1000.0, 40000.0);
  EXPECT_EQ(BesselK0(far), Complex(0.0, 0.0));
  const Complex reference = std::sqrt(1.5707963705062866 / far);
  EXPECT_TRUE(PartsCloseToModulus(BesselK0Scaled(far), reference, 1e-5));
  EXPECT_TRUE(PartsCloseToModulus(BesselK1Scaled(far), reference, 1e-4));
}

// Arguments in the closed right half-plane (with the lower imaginary axis),
// over both branches: moduli from 1e-3 to beyond the underflow of K, those
// right at the series cut-off |z| = 9 and its neighbours in both directions,
// and phases from the real to the imaginary axis.
std::vector<Complex> GridArguments() {
  std::vector<double> moduli = {1e-3, 0.01, 0.05, 0.2, 0.5, 1.0, 2.0, 3.0, 4.5, 6.0, 7.5, 8.5, 8.9, 8.99999,
                                9.0, 9.00001, 9.1, 10.0, 12.0, 16.0, 25.0, 40.0, 100.0, 699.0, 710.0, 1000.0,
                                4.0e4};
  moduli.push_back(std::nextafter(9.0, 0.0));
  moduli.push_back(std::nextafter(9.0, 20.0));
  const double halfPi = std::acos(0.0);
  const double phases[] = {0.0, 1e-6, 0.05, 0.3, halfPi / 2.0, 1.2, halfPi - 1e-3, halfPi, -halfPi / 3.0, -halfPi};
  std::vector<Complex> points;
  for (const double r : moduli) {
    for (const double phase : phases) points.push_back(std::polar(r, phase));
  }
  // Exactly on the axes, where the phase takes its fixed value.
  for (const double r : {0.5, 9.0, 12.0}) {
    points.push_back({r, 0.0});
    points.push_back({0.0, r});
    points.push_back({0.0, -r});
  }
  return points;
}

// Every value of the K and I functions over the grid, to the bit, as computed
// before K0 and K1 were given a shared evaluation: the separate functions and
// their scaled forms keep their exact values.
TEST(BesselK, ValuesOverAGridArePinnedToTheBit) {
  testing::BitDigest digest;
  for (const Complex z : GridArguments()) {
    digest.Add(BesselK0(z));
    digest.Add(BesselK1(z));
    digest.Add(BesselK0Scaled(z));
    digest.Add(BesselK1Scaled(z));
    digest.Add(BesselI0Series(z));
    digest.Add(BesselI1Series(z));
  }
  EXPECT_EQ(digest.Count(), 3588);
  EXPECT_EQ(digest.Value(), std::uint64_t{4324841349207999483U});
}

// The same bits in both parts (a zero's sign included).
::testing::AssertionResult SameBits(Complex actual, Complex expected) {
  if (std::memcmp(&actual, &expected, sizeof(Complex)) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << std::hexfloat << actual << " differs from " << expected;
}

// The combined evaluation gives each value exactly as the separate functions
// do: on the pinned grid, on a dense one over both branches, and on the
// arguments within a few units in the last place of the cut-off |z| = 9.
TEST(BesselK, PairEqualsSeparateFunctionsToTheBit) {
  std::vector<Complex> points = GridArguments();
  const double halfPi = std::acos(0.0);
  for (int i = 0; i <= 240; ++i) {
    const double r = 1e-3 * std::pow(10.0, 5.0 * i / 240.0);  // 1e-3 to 100
    for (int j = -8; j <= 16; ++j) points.push_back(std::polar(r, halfPi * j / 16.0));
  }
  for (const double phase : {0.0, 0.4, 1.1, halfPi}) {
    double r = 9.0;
    for (int step = 0; step < 4; ++step) r = std::nextafter(r, 0.0);
    for (int step = 0; step < 9; ++step, r = std::nextafter(r, 20.0)) points.push_back(std::polar(r, phase));
  }
  for (const Complex z : points) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << "z = " << z);
    const BesselKPair plain = BesselK01(z);
    EXPECT_TRUE(SameBits(plain.k0, BesselK0(z)));
    EXPECT_TRUE(SameBits(plain.k1, BesselK1(z)));
    const BesselKPair scaled = BesselK01Scaled(z);
    EXPECT_TRUE(SameBits(scaled.k0, BesselK0Scaled(z)));
    EXPECT_TRUE(SameBits(scaled.k1, BesselK1Scaled(z)));
  }
}

// K0 and K1 together over a dense grid of both branches, visited in groups
// of one to four, to the bit as the series side by side gave them.
TEST(BesselK, PairsArePinnedToTheBit) {
  std::vector<Complex> points = GridArguments();
  const double halfPi = std::acos(0.0);
  for (int i = 0; i <= 120; ++i) {
    const double r = 1e-3 * std::pow(10.0, 4.0 * i / 120.0);  // 1e-3 to 10
    for (int j = -4; j <= 8; ++j) points.push_back(std::polar(r, halfPi * j / 8.0));
  }
  testing::BitDigest digest;
  for (std::size_t count = 1; count <= 4; ++count) {
    for (std::size_t first = 0; first + count <= points.size(); first += 5) {
      for (std::size_t i = 0; i < count; ++i) {
        const BesselKPair k = BesselK01(points[first + i]);
        digest.Add(k.k0);
        digest.Add(k.k1);
      }
    }
  }
  EXPECT_EQ(digest.Count(), 14972);
  EXPECT_EQ(digest.Value(), std::uint64_t{203760891524578365U});
}

// Arguments whose series forms NaN on the way (zero, and subnormal moduli
// whose 2/z overflows, outside what the callers pass): the pair is exactly
// what each order alone gives.
TEST(BesselK, PairKeepsEveryBitWhereTheSeriesFormsNaN) {
  const double subnormal = std::numeric_limits<double>::denorm_min() * 4.0;
  for (const Complex z : {Complex(0.0, 0.0), Complex(subnormal, 0.0), Complex(0.0, subnormal),
                          Complex(subnormal, subnormal)}) {
    SCOPED_TRACE(::testing::Message() << std::hexfloat << z);
    const BesselKPair pair = BesselK01(z);
    EXPECT_TRUE(SameBits(pair.k0, BesselK0(z)));
    EXPECT_TRUE(SameBits(pair.k1, BesselK1(z)));
  }
}

}  // namespace
}  // namespace trema
