// Colour appearance maths of the Material colour system: CAM16 under the standard viewing
// conditions, L* tone, and the solver that finds the sRGB colour for a hue, chroma and tone.
#include "kit/core/hct.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace hz::kit {

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

constexpr double kPi = 3.14159265358979323846;

// JavaScript's Math.round: half-way cases go up, the reference values were made that way.
double roundHalfUp(double x) { return std::floor(x + 0.5); }

double signum(double x) { return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0); }

// fmod keeps the sign of its dividend, so a negative angle needs one more turn: -30 becomes 330.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  if (degrees < 0) degrees += 360.0;
  return degrees;
}

// Despite the parameter name, this is matrix times column vector: component i of the result is row
// i of m dotted with the input.
Vec3 multiply(const Vec3& row, const Mat3& m) {
  return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
          row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
          row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

// The L* curve: a cube root with a straight piece near black. The two meet at e, where both give
// 24/116, so there is no jump in tone.
double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  // The test is made on the cube, so the switch falls at the same point as in labF and the two
  // functions invert each other.
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Maps linear 0..100 to 0..255 without rounding, because the solver needs to know where between
// two byte values a channel lies. Small and negative inputs take the linear branch, so pow does
// not see a negative base.
double trueDelinearized(double component) {
  const double n = component / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  return d * 255.0;
}

int delinearized(double component) {
  // Clamping after rounding absorbs slight overshoot, such as a linear value of 100.01 from the
  // solver.
  return static_cast<int>(std::clamp(roundHalfUp(trueDelinearized(component)), 0.0, 255.0));
}

Argb argbFromRgb(int r, int g, int b) {
  // The masks wrap rather than clamp, so channels must already be within 0..255, as delinearized
  // ensures.
  return 0xFF000000u | (static_cast<Argb>(r & 255) << 16) | (static_cast<Argb>(g & 255) << 8) |
         static_cast<Argb>(b & 255);
}

Argb argbFromLinrgb(const Vec3& lin) { return argbFromRgb(delinearized(lin[0]), delinearized(lin[1]), delinearized(lin[2])); }

Argb argbFromLstar(double lstar) {
  // Equal channels give a grey whose luminance matches the tone: L* 50 is Y 18.42, which becomes
  // byte 119, or 0xFF777777.
  const int c = delinearized(color_math::yFromLstar(lstar));
  return argbFromRgb(c, c, c);
}

// Values that depend on the surroundings and not on the colour, computed once and shared by the
// forward conversion and the solver.
struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;
};

// The standard conditions: D65 white, 50 L* background, average surround.
const ViewingConditions& standardConditions() {
  static const ViewingConditions vc = [] {
    const Vec3 white = {95.047, 100.0, 108.883};
    const double adaptingLuminance = (200.0 / kPi) * color_math::yFromLstar(50.0) / 100.0;
    const double rW = white[0] * 0.401288 + white[1] * 0.650173 + white[2] * -0.051461;
    const double gW = white[0] * -0.250268 + white[1] * 1.204414 + white[2] * 0.045854;
    const double bW = white[0] * -0.002079 + white[1] * 0.048952 + white[2] * 0.953127;
    const double surround = 2.0;
    // With surround 2.0, f is 1.0 and the first branch below gives c = 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    ViewingConditions v{};
    v.nc = f;
    v.c = c;
    // Per-channel gains that adapt the white point: d = 1 would map white fully to 100 in each
    // channel, d = 0 would leave the channels alone.
    v.rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    v.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    v.n = color_math::yFromLstar(50.0) / white[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;
    const Vec3 factors = {std::pow(v.fl * v.rgbD[0] * rW / 100.0, 0.42), std::pow(v.fl * v.rgbD[1] * gW / 100.0, 0.42),
                          std::pow(v.fl * v.rgbD[2] * bW / 100.0, 0.42)};
    const Vec3 rgbA = {400.0 * factors[0] / (factors[0] + 27.13), 400.0 * factors[1] / (factors[1] + 27.13),
                       400.0 * factors[2] / (factors[2] + 27.13)};
    // The achromatic response of white, against which lightness is measured. It needs fl, rgbD and
    // nbb, so it has to come after them.
    v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
    v.fLRoot = std::pow(v.fl, 0.25);
    return v;
  }();
  return vc;
}

// CAM16 hue (degrees) and chroma of an sRGB colour.
void cam16HueChroma(Argb argb, double& hue, double& chroma) {
  const ViewingConditions& vc = standardConditions();
  // Alpha is ignored; the channels become linear light on a 0..100 scale before any matrix is
  // applied.
  const double redL = color_math::linearized(static_cast<int>((argb >> 16) & 255));
  const double greenL = color_math::linearized(static_cast<int>((argb >> 8) & 255));
  const double blueL = color_math::linearized(static_cast<int>(argb & 255));
  const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
  const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
  const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
  const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
  const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
  const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
  const double rD = vc.rgbD[0] * rC;
  const double gD = vc.rgbD[1] * gC;
  const double bD = vc.rgbD[2] * bC;
  // The compression works on the magnitude, with the sign put back below, since a fractional power
  // of a negative number is NaN.
  const double rAF = std::pow(vc.fl * std::abs(rD) / 100.0, 0.42);
  const double gAF = std::pow(vc.fl * std::abs(gD) / 100.0, 0.42);
  const double bAF = std::pow(vc.fl * std::abs(bD) / 100.0, 0.42);
  const double rA = signum(rD) * 400.0 * rAF / (rAF + 27.13);
  const double gA = signum(gD) * 400.0 * gAF / (gAF + 27.13);
  const double bA = signum(bD) * 400.0 * bAF / (bAF + 27.13);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
  // Hue is the angle of the red-green axis a and the yellow-blue axis b. For black both are 0, and
  // hue and chroma come out as 0.
  hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
  const double ac = p2 * vc.nbb;
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
  const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
  // Colourfulness relative to the overall response; the 0.305 keeps the divisor above zero for
  // black.
  const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  chroma = alpha * std::sqrt(j / 100.0);
}

// --- Solver -------------------------------------------------------------------------

const Mat3 kScaledDiscountFromLinrgb = {{
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
}};
const Mat3 kLinrgbFromScaledDiscount = {{
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
}};
// The weights sum to 1, so linear white (100, 100, 100) has Y = 100.
const Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// Linear values (0..100) half-way between neighbouring 8-bit sRGB values.
const std::array<double, 255>& criticalPlanes() {
  static const std::array<double, 255> planes = [] {
    std::array<double, 255> p{};
    for (int i = 0; i < 255; ++i) {
      // Entry i separates byte i from byte i + 1, so a channel at unrounded value v lies between
      // entries floor(v - 0.5) and ceil(v - 0.5).
      const double normalized = (i + 0.5) / 255.0;
      p[static_cast<size_t>(i)] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                                            : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
    }
    return p;
  }();
  return planes;
}

// The added four turns make the argument positive for the hue differences used here, so that fmod
// returns a value in 0..2π.
double sanitizeRadians(double angle) { return std::fmod(angle + kPi * 8, kPi * 2); }

double chromaticAdaptation(double component) {
  const double af = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * af / (af + 27.13);
}

// Hue in radians, from -π to π. The gains and fl are left out here because the matrix already
// contains them.
double hueOf(const Vec3& linrgb) {
  const Vec3 sd = multiply(linrgb, kScaledDiscountFromLinrgb);
  const double rA = chromaticAdaptation(sd[0]);
  const double gA = chromaticAdaptation(sd[1]);
  const double bA = chromaticAdaptation(sd[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

// True when turning upward from a meets b before c, also across the wrap: 350°, 10°, 30° compares
// 20 with 40. When a equals c the right side is 0 and the result is false for any b.
bool areInCyclicOrder(double a, double b, double c) { return sanitizeRadians(b - a) < sanitizeRadians(c - a); }

// The point on the line through source and target whose given axis equals coordinate. The two must
// differ on that axis, or t divides by zero; bisectToLimit skips such axes.
Vec3 setCoordinate(const Vec3& source, double coordinate, const Vec3& target, int axis) {
  const double t = (coordinate - source[axis]) / (target[axis] - source[axis]);
  return {source[0] + (target[0] - source[0]) * t, source[1] + (target[1] - source[1]) * t,
          source[2] + (target[2] - source[2]) * t};
}

bool isBounded(double x) { return 0.0 <= x && x <= 100.0; }

// The n-th corner of the plane of constant luminance y cut through the RGB cube, or
// (-1,-1,-1) when that edge does not cross the plane.
Vec3 nthVertex(double y, int n) {
  const double kR = kYFromLinrgb[0], kG = kYFromLinrgb[1], kB = kYFromLinrgb[2];
  // The twelve cube edges come in groups of four, running along red, green and blue; n picks 0 or
  // 100 for the two fixed channels. For y = 50, n = 0 needs red 235 and is rejected, while n = 4
  // gives (0, 69.9, 0).
  const double coordA = n % 4 <= 1 ? 0.0 : 100.0;
  const double coordB = n % 2 == 0 ? 0.0 : 100.0;
  if (n < 4) {
    const double r = (y - coordA * kG - coordB * kB) / kR;
    return isBounded(r) ? Vec3{r, coordA, coordB} : Vec3{-1, -1, -1};
  }
  if (n < 8) {
    const double g = (y - coordB * kR - coordA * kB) / kG;
    return isBounded(g) ? Vec3{coordB, g, coordA} : Vec3{-1, -1, -1};
  }
  const double b = (y - coordA * kR - coordB * kG) / kB;
  return isBounded(b) ? Vec3{coordA, coordB, b} : Vec3{-1, -1, -1};
}

// Finds the two neighbouring corners of the constant-luminance polygon whose hues enclose
// targetHue. Corners arrive in edge order, not hue order, so each one inside the current arc cuts
// it and the part holding the target is kept.
void bisectToSegment(double y, double targetHue, Vec3& left, Vec3& right) {
  left = {-1, -1, -1};
  right = left;
  double leftHue = 0, rightHue = 0;
  bool initialized = false, uncut = true;
  for (int n = 0; n < 12; ++n) {
    const Vec3 mid = nthVertex(y, n);
    // Valid corners have no negative coordinate, so the first one is enough to recognise the
    // marker.
    if (mid[0] < 0) continue;
    const double midHue = hueOf(mid);
    if (!initialized) {
      left = right = mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    // After the first corner both ends have the same hue, and areInCyclicOrder would reject
    // everything. The uncut flag lets the second corner make the first cut.
    if (uncut || areInCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightHue = midHue;
      } else {
        left = mid;
        leftHue = midHue;
      }
    }
  }
}

// Narrows the segment to the point on the edge of the RGB cube with the wanted hue. Points are
// interpolated between two points of the same luminance plane, so y, and with it the tone, is
// preserved.
Vec3 bisectToLimit(double y, double targetHue) {
  Vec3 left, right;
  bisectToSegment(y, targetHue, left, right);
  double leftHue = hueOf(left);
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    int lPlane, rPlane;
    // The rounding direction follows the direction of the segment, so that the two planes enclose
    // it. Bytes 0 and 255 give planes -1 and 255.
    if (left[axis] < right[axis]) {
      lPlane = static_cast<int>(std::floor(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::ceil(trueDelinearized(right[axis]) - 0.5));
    } else {
      lPlane = static_cast<int>(std::ceil(trueDelinearized(left[axis]) - 0.5));
      rPlane = static_cast<int>(std::floor(trueDelinearized(right[axis]) - 0.5));
    }
    // Eight halvings reduce the widest span, 256, to 1.
    for (int i = 0; i < 8; ++i) {
      // Stopping at neighbouring planes also keeps the index valid: mPlane then lies strictly
      // between the two, within 0..254. Planes -1 and 0 would otherwise give index -1.
      if (std::abs(rPlane - lPlane) <= 1) break;
      const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
      const Vec3 mid = setCoordinate(left, criticalPlanes()[static_cast<size_t>(mPlane)], right, axis);
      const double midHue = hueOf(mid);
      if (areInCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rPlane = mPlane;
      } else {
        left = mid;
        // leftHue is the reference for the next comparison and must move with left; the hue of
        // right is not needed.
        leftHue = midHue;
        lPlane = mPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

double inverseChromaticAdaptation(double adapted) {
  const double adaptedAbs = std::abs(adapted);
  // Solves x = 400·f / (f + 27.13) for f. The max turns a response beyond 400 into 0 instead of
  // handing pow a negative base.
  const double base = std::max(0.0, 27.13 * adaptedAbs / (400.0 - adaptedAbs));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Newton's method on J; 0 when the colour lies outside sRGB.
Argb findResultByJ(double hueRadians, double chroma, double y) {
  const ViewingConditions& vc = standardConditions();
  // A starting guess close enough for a few rounds to suffice: Y 18.42 starts at about 47.2.
  double j = std::sqrt(y) * 11.0;
  // These factors depend on hue and viewing conditions but not on j, so they stay outside the
  // loop.
  const double tInnerCoeff = 1 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
  const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
  const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  for (int round = 0; round < 5; ++round) {
    const double jNormalized = j / 100.0;
    // The guard avoids dividing by zero at j = 0; a chroma of 0 needs no scaling.
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
    const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
    const double p2 = ac / vc.nbb;
    // Runs the chroma formulas of cam16HueChroma backwards. gamma is the length of the (a, b)
    // vector, whose direction is fixed by the hue.
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    // Recovers the three cone responses from p2, a and b by inverting their linear definitions.
    const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
    const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
    const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
    const Vec3 scaled = {inverseChromaticAdaptation(rA), inverseChromaticAdaptation(gA), inverseChromaticAdaptation(bA)};
    const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
    // A negative channel means no sRGB colour has this combination. Returning 0 cannot be mistaken
    // for a result, as real ones carry alpha 0xFF.
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return 0;
    const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
    if (fnj <= 0) return 0;
    // The fifth round accepts the colour it has reached even if the luminance is still slightly
    // off.
    if (round == 4 || std::abs(fnj - y) < 0.002) {
      // Allows 0.01 for numerical error; delinearized clamps that excess to 255.
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return 0;
      return argbFromLinrgb(linrgb);
    }
    // The Newton step treats Y as growing with the square of j, so its slope is 2·fnj / j. If fnj
    // is four times y, j shrinks to 0.625 of itself. The check above keeps the divisor positive.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return 0;
}

}  // namespace

namespace color_math {

// L* 50 gives (66 / 116)³ × 100, about 18.42: middle tone is far below half the luminance.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

double linearized(int component) {
  const double n = component / 255.0;
  // The threshold is 0.0031308 × 12.92, the crossover of trueDelinearized seen from the encoded
  // side.
  return n <= 0.040449936 ? n / 12.92 * 100.0 : std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}

double lstarFromArgb(Argb argb) {
  const double y = 0.2126 * linearized(static_cast<int>((argb >> 16) & 255)) +
                   0.7152 * linearized(static_cast<int>((argb >> 8) & 255)) +
                   0.0722 * linearized(static_cast<int>(argb & 255));
  return 116.0 * labF(y / 100.0) - 16.0;
}

// Tries the exact colour first and falls back to the edge of the gamut. The fallback keeps hue and
// tone and gives up chroma.
Argb solveToArgb(double hueDegrees, double chroma, double lstar) {
  // Without chroma the hue has no effect, and near black or white there is no room for chroma.
  // Leaving early also guarantees the bisection a luminance plane that really cuts the cube.
  if (chroma < 0.0001 || lstar < 0.0001 || lstar > 99.9999) return argbFromLstar(lstar);
  hueDegrees = sanitizeDegrees(hueDegrees);
  const double hueRadians = hueDegrees / 180 * kPi;
  const double y = yFromLstar(lstar);
  if (const Argb exact = findResultByJ(hueRadians, chroma, y); exact != 0) return exact;
  return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

double ratioOfTones(double toneA, double toneB) {
  const double y1 = yFromLstar(std::clamp(toneA, 0.0, 100.0));
  const double y2 = yFromLstar(std::clamp(toneB, 0.0, 100.0));
  const double lighter = std::max(y1, y2);
  const double darker = lighter == y2 ? y1 : y2;
  // Contrast from 1 for equal tones to 21 for tones 100 and 0 (105 / 5). The order of the
  // arguments does not matter.
  return (lighter + 5.0) / (darker + 5.0);
}

namespace {
double ratioOfYs(double y1, double y2) {
  const double lighter = y1 > y2 ? y1 : y2;
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}
}  // namespace

double lighterTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = yFromLstar(tone);
  // Solves the contrast formula for the lighter luminance. Tone 50 at ratio 3 needs Y 65.26, tone
  // 84.62, and returns 85.02 after the margin below.
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double value = lstarFromY(lightY) + 0.4;
  // A result above 100 means no tone is light enough; callers must test for -1 before using the
  // value.
  return value < 0 || value > 100 ? -1 : value;
}

double darkerTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = yFromLstar(tone);
  // The same formula solved for the darker side: tone 100 at ratio 4.5 needs Y 18.33 and returns
  // about 49.5. Too high a ratio makes darkY negative, which ends as a negative tone and so -1.
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double real = ratioOfYs(lightY, darkY);
  if (real < ratio && std::abs(real - ratio) > 0.04) return -1;
  const double value = lstarFromY(darkY) - 0.4;
  return value < 0 || value > 100 ? -1 : value;
}

}  // namespace color_math

// The three coordinates are measured from the stored colour, so they describe what is really
// displayed.
Hct::Hct(Argb argb) : argb_(argb) {
  cam16HueChroma(argb, hue_, chroma_);
  tone_ = color_math::lstarFromArgb(argb);
}

// The result may differ from the request: chroma drops when sRGB cannot reach it, and rounding to
// bytes shifts values a little. Tone 50 without chroma becomes 0xFF777777, which reads back as
// about 50.03.
Hct Hct::from(double hue, double chroma, double tone) { return Hct(color_math::solveToArgb(hue, chroma, tone)); }

Hct Hct::fromArgb(Argb argb) { return Hct(argb); }

}  // namespace hz::kit
