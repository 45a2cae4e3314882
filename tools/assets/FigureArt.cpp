/*
 * Paints the body animation frames of the four figure builds as small 3D stick-and-box figures.
 * For a body, action word, heading and frame, ActionPose sets joint angles, Solve turns them into
 * joint positions that rest on the ground, and View projects those onto the frame from one of six
 * hex headings. Paint wraps each limb, the torso and the head pieces in a depth-tagged Part, sorts
 * the parts far to near, draws them, then draws any effect on top. AddBodyArt walks every body,
 * word, heading and frame, hands each painted still to the index, and adds one animation per body,
 * word and heading.
 */
#include "FigureArt.h"

#include "Art.h"
#include "GrhNumbers.h"
#include "Palette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace veyra::assets {
namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Tilt = 0.35;  // how much farther ground rises on screen: the view looks down a little
constexpr double CentreX = 25; // the frame's middle column
constexpr double BaseY = 66;   // the row the feet stand on; the cell box's bottom is row 80

constexpr int RampShirt = 1, RampHair = 2, RampTrousers = 3, RampSkin = 4;

struct V3 {
    double x = 0, y = 0, z = 0; // figure space: x to its right, y up, z forward
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double k) { return {a.x * k, a.y * k, a.z * k}; }

// Lengths are figure units, which Screen adds straight onto pixel coordinates; armWidth and
// legWidth are pen widths in pixels for Capsule. female picks the larger hair cap and the hanging
// hair, and trrl picks the tail, crest, side fins, skin specks and yellow eyes instead of hair.
struct Build {
    double thigh, shin, torso, neck, headR, upperArm, foreArm;
    double shoulderHalf, waistHalf, hipHalf, chestDepth;
    int armWidth, legWidth;
    bool female, trrl;
};

// Terran male, Terran female, Trrl male, Trrl female. Trrl are stockier, with big heads, a crest and a tail.
constexpr std::array<Build, BodyCount> Builds{{
    {13, 13, 17, 2, 6.0, 10, 9, 8.0, 6.0, 4.5, 7, 4, 5, false, false},
    {12.5, 12, 16, 2, 5.8, 9.5, 8.5, 6.5, 5.0, 5.5, 6.5, 3, 4, true, false},
    {11, 11, 18, 1.5, 7.5, 10, 10, 10.0, 8.0, 5.5, 9, 5, 6, false, true},
    {10.5, 10.5, 16.5, 1.5, 7.0, 9.5, 9, 8.0, 6.5, 6.0, 8, 4, 5, true, true},
}};

// Every effect is drawn by the switch at the end of Paint, after all parts, so it lies over the
// whole figure.
enum class Effect { None, Muzzle, Psi, PsiBright, Impact, Sparks };

// Angles are radians, fed to sin and cos. Index 0 of each pair is the figure's left side, because
// Solve uses side -1 for s == 0.
struct Pose {
    double lean = 0.02;                  // torso tilt forward
    std::array<double, 2> hip{0, 0};     // thigh swing forward; [0] left, [1] right
    std::array<double, 2> knee{0, 0};    // knee bend
    std::array<double, 2> spread{0.04, 0.04};
    std::array<double, 2> arm{0, 0};     // upper arm swing forward, relative to the torso
    std::array<double, 2> armOut{0.12, 0.12};
    std::array<double, 2> elbow{0.15, 0.15};
    double fall = 0;                     // whole figure tipped backward (dying)
    double nod = 0;
    bool groundOnBody = false;           // lowest point of the whole body rests on the ground
    bool gun = false, tool = false;
    Effect effect = Effect::None;
};

// Positions in figure space after Solve's final lift, so they can be projected as they stand; up
// and forward are unit directions, not points.
struct Joints {
    V3 pelvis, chest, head;
    std::array<V3, 2> hip, knee, foot, toe, shoulder, elbow, hand;
    V3 up, forward; // the head's up and forward directions
};

// Unit vector of a limb hanging straight down (0, -1, 0) when swing and out are 0; swing turns it
// forward, so swing = pi/2 gives (0, 0, 1), and out tilts it toward side. Its length is 1 for any
// angles, so callers scale it by the limb's length.
V3 LimbDir(double side, double swing, double out)
{
    return {side * std::sin(out), -std::cos(swing) * std::cos(out), std::sin(swing) * std::cos(out)};
}

// Rotates about the x axis: with fall = pi/2 the point (0, 1, 0) goes to (0, 0, -1), so what was
// up ends up behind the figure.
V3 TipBack(V3 p, double fall)
{
    return {p.x, p.y * std::cos(fall) + p.z * std::sin(fall), -p.y * std::sin(fall) + p.z * std::cos(fall)};
}

// Builds the legs down from a pelvis at the origin, the spine from lean, the arms from the chest
// and the head along the head's up direction. It then tips everything for a fall and finally lifts
// the figure onto the ground.
Joints Solve(const Build& b, const Pose& pose)
{
    Joints j;
    j.pelvis = {0, 0, 0};
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        j.hip[s] = j.pelvis + V3{side * b.hipHalf, 0, 0};
        // The shin's angle is hip minus knee, so knee bend swings the shin back from the thigh:
        // hip 0.45 with knee 0.1 leaves the shin at 0.35.
        j.knee[s] = j.hip[s] + LimbDir(side, pose.hip[s], pose.spread[s]) * b.thigh;
        j.foot[s] = j.knee[s] + LimbDir(side, pose.hip[s] - pose.knee[s], pose.spread[s]) * b.shin;
        // The toe sits a fixed 4 units forward of the foot, whatever the pose, before any tipping.
        j.toe[s] = j.foot[s] + V3{0, 0, 4};
    }
    const V3 spine{0, std::cos(pose.lean), std::sin(pose.lean)};
    j.chest = j.pelvis + spine * b.torso;
    for (int s = 0; s < 2; ++s) {
        const double side = s == 0 ? -1 : 1;
        // Shoulders sit 1.5 units below the top of the spine, at shoulderHalf to each side.
        j.shoulder[s] = j.chest + V3{side * b.shoulderHalf, -1.5, 0};
        // Arm swing is relative to the torso, so lean is added: a leaning figure's arms follow its
        // chest.
        const double a = pose.arm[s] + pose.lean;
        j.elbow[s] = j.shoulder[s] + LimbDir(side, a, pose.armOut[s]) * b.upperArm;
        // The forearm bends forward by the elbow angle and keeps only half the upper arm's outward
        // angle, so hands come back in toward the body.
        j.hand[s] = j.elbow[s] + LimbDir(side, a + pose.elbow[s], pose.armOut[s] * 0.5) * b.foreArm;
    }
    // up and forward are perpendicular for any angle: (0, cos, sin) dotted with (0, -sin, cos) is
    // zero.
    j.up = {0, std::cos(pose.lean + pose.nod), std::sin(pose.lean + pose.nod)};
    j.forward = {0, -std::sin(pose.lean + pose.nod), std::cos(pose.lean + pose.nod)};
    j.head = j.chest + j.up * (b.neck + b.headR);

    // Dying tips the whole figure backward; it slides forward by half its height so that, lying, it
    // stays centred in its cell.
    if (pose.fall != 0) {
        // Rotates a point backward and then pushes it forward by half the standing height times
        // sin(fall). For a Terran male at fall 1.45 that shift is about 0.99 * 43 * 0.5, roughly
        // 21 units.
        auto tip = [&](V3& p) {
            p = TipBack(p, pose.fall);
            p.z += std::sin(pose.fall) * (b.thigh + b.shin + b.torso) * 0.5;
        };
        tip(j.pelvis);
        tip(j.chest);
        tip(j.head);
        for (int s = 0; s < 2; ++s) {
            tip(j.hip[s]);
            tip(j.knee[s]);
            tip(j.foot[s]);
            tip(j.toe[s]);
            tip(j.shoulder[s]);
            tip(j.elbow[s]);
            tip(j.hand[s]);
        }
        // Directions are only rotated, never shifted, since the slide moves positions and not
        // orientations.
        j.up = TipBack(j.up, pose.fall);
        j.forward = TipBack(j.forward, pose.fall);
    }

    // Rest the figure on the ground: the feet normally, the whole body when sitting or lying.
    double lowest = std::min({j.foot[0].y, j.foot[1].y, j.toe[0].y, j.toe[1].y}) - 1;
    // Sitting or lying figures also rest on the pelvis, chest, head, knees and hands; each margin
    // stands in for that part's drawn thickness below its joint.
    if (pose.groundOnBody) {
        lowest = std::min({lowest, j.pelvis.y - 3, j.chest.y - 3, j.head.y - b.headR, j.knee[0].y - 2,
                           j.knee[1].y - 2, j.hand[0].y - 1.5, j.hand[1].y - 1.5});
    }
    // Every point moves up by -lowest, so a lowest foot or toe ends at y = 1 and a lowest pelvis
    // at y = 3. The drawn outlines then touch the ground at y = 0, and the lift can also move a
    // raised figure down.
    const V3 lift{0, -lowest, 0};
    j.pelvis = j.pelvis + lift;
    j.chest = j.chest + lift;
    j.head = j.head + lift;
    // up and forward are left out of the lift because they are directions.
    for (int s = 0; s < 2; ++s) {
        for (V3* p : {&j.hip[s], &j.knee[s], &j.foot[s], &j.toe[s], &j.shoulder[s], &j.elbow[s], &j.hand[s]})
            *p = *p + lift;
    }
    return j;
}

// The camera for one heading: where figure space lands on the frame.
struct View {
    // Unit vectors of the figure's forward and right axes in map east and north, set once per
    // heading.
    double fe, fn, re, rn; // forward and right directions in (east, north)

    // Heading is clamped to 1..6, and Angles[0] is never read. Heading 1 gives phi = 90°, so
    // forward is north (0, 1) and right is east (1, 0). Heading 4 gives -90°, so the figure faces
    // the viewer and its right lies to screen left.
    explicit View(int heading)
    {
        // Headings run clockwise from north; a flat-topped hex has its neighbours 60 degrees apart.
        static constexpr double Angles[7] = {0, 90, 30, -30, -90, -150, 150};
        const double phi = Angles[std::clamp(heading, 1, 6)] * Pi / 180;
        fe = std::cos(phi);
        fn = std::sin(phi);
        re = std::sin(phi);
        rn = -std::cos(phi);
    }
    // Height y plays no part in East or North, only in Screen and Depth.
    double East(V3 p) const { return p.x * re + p.z * fe; }
    double North(V3 p) const { return p.x * rn + p.z * fn; }
    // Height lifts a point straight up on screen, and northward distance lifts it by Tilt per
    // unit. A point at height 0 and 10 units north lands on row 66 - 3.5 = 62.5.
    QPointF Screen(V3 p) const { return {CentreX + East(p), BaseY - p.y - North(p) * Tilt}; }
    // Nearness to the viewer, who looks from the south and a little from above: larger is nearer.
    double Depth(V3 p) const { return -North(p) + Tilt * p.y; }
};

// Clamps the shade, so offsets such as shade + 1 or the lighting term in Box cannot leave the
// ramp's 0..ShadeCount-1 range.
QColor Shade(int ramp, int shade) { return Ramp(ramp, std::clamp(shade, 0, ShadeCount - 1)); }

// Draws the outline line two pixels wider first and the fill over it, leaving a one-pixel rim on
// each side; round caps give the capsule its rounded ends.
void Capsule(QImage& image, QPointF a, QPointF b, int width, QColor fill, QColor outline)
{
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(QPen(outline, width + 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
    p.setPen(QPen(fill, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(a, b);
}

// The outline ellipse is one pixel larger than the fill, so a one-pixel rim stays visible around
// the disc.
void Disc(QImage& image, QPointF c, double r, QColor fill, QColor outline)
{
    FillEllipse(image, c.x(), c.y(), r + 1, r + 1, outline);
    FillEllipse(image, c.x(), c.y(), r, r, fill);
}

// Monotone-chain convex hull: the points are sorted by x then y, and a lower chain and then an
// upper chain are built. Any turn that is not strictly counter-clockwise (cross <= 0) pops the
// last point, so collinear points are dropped. Box always passes eight points.
std::vector<QPointF> ConvexHull(std::vector<QPointF> pts)
{
    std::sort(pts.begin(), pts.end(), [](QPointF a, QPointF b) { return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y()); });
    auto cross = [](QPointF o, QPointF a, QPointF b) {
        return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
    };
    std::vector<QPointF> hull(pts.size() * 2);
    std::size_t k = 0;
    for (const QPointF& p : pts) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0)
            --k;
        hull[k++] = p;
    }
    // The upper chain walks back from the second-to-last point, and t = k + 1 stops the popping
    // from eating into the lower chain already built.
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0)
            --k;
        hull[k++] = pts[i];
    }
    // The closing point repeats the first one, so it is cut off.
    hull.resize(k > 1 ? k - 1 : k);
    return hull;
}

// A box between a bottom rectangle and a top rectangle (each given by centre, half width, half depth),
// its visible faces shaded by a light from the upper left front.
void Box(QImage& image, const View& view, V3 bottom, double bottomHalf, V3 top, double topHalf, double halfDepth,
         double lean, int ramp, int baseShade)
{
    // The box's depth axis is the torso's forward direction tilted by lean, so the box leans with
    // the spine.
    const V3 fwd{0, -std::sin(lean), std::cos(lean)};
    // sx picks the left or right edge at the given half width, and sz the back or front face at
    // halfDepth along fwd.
    auto corner = [&](V3 c, double half, int sx, int sz) { return c + V3{sx * half, 0, 0} + fwd * (sz * halfDepth); };
    std::array<V3, 8> v{corner(bottom, bottomHalf, -1, -1), corner(bottom, bottomHalf, 1, -1),
                        corner(bottom, bottomHalf, 1, 1),   corner(bottom, bottomHalf, -1, 1),
                        corner(top, topHalf, -1, -1),       corner(top, topHalf, 1, -1),
                        corner(top, topHalf, 1, 1),         corner(top, topHalf, -1, 1)};
    // Bottom, top, then the four sides, each listing its four corners in order around the face.
    static constexpr int Faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4},
                                        {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5}};
    // The mean of the eight corners, used only to make each face normal point outward.
    V3 centre{};
    for (const V3& p : v)
        centre = centre + p * 0.125;
    // Maps figure space to (east, north, height), the frame in which toViewer and light are
    // expressed.
    auto world = [&](V3 p) { return V3{view.East(p), view.North(p), p.y}; };
    // Points south and up by Tilt, matching Depth's sign, so a face is visible when its normal has
    // a positive dot product with it.
    const V3 toViewer{0, -1, Tilt};
    const double ln = std::sqrt(0.4 * 0.4 + 0.5 * 0.5 + 0.75 * 0.75);
    // Unit light direction toward the west, south and up.
    const V3 light{-0.4 / ln, -0.5 / ln, 0.75 / ln};
    for (const auto& f : Faces) {
        const V3 a = world(v[f[0]]), b = world(v[f[1]]), c = world(v[f[2]]), d = world(v[f[3]]);
        // The cross product of the two diagonals gives a normal for any quad, even a slightly
        // warped one.
        const V3 e1 = c - a, e2 = d - b;
        V3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const V3 faceCentre = (a + b + c + d) * 0.25;
        const V3 out = faceCentre - world(centre);
        // Face corner order is not wound consistently, so a normal pointing toward the box centre
        // is flipped.
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0)
            n = n * -1;
        const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // Degenerate faces and faces turned away from the viewer are skipped; only front faces get
        // filled.
        if (len < 1e-9 || n.x * toViewer.x + n.y * toViewer.y + n.z * toViewer.z <= 0)
            continue;
        // lit lies in -1..1 and adds -3..+3 shades: lit 0.5 gives lround(1.5) = 2, so base shade 8
        // becomes 10.
        const double lit = (n.x * light.x + n.y * light.y + n.z * light.z) / len;
        FillPolygon(image, {view.Screen(v[f[0]]), view.Screen(v[f[1]]), view.Screen(v[f[2]]), view.Screen(v[f[3]])},
                    Shade(ramp, baseShade + static_cast<int>(std::lround(lit * 3))));
    }
    // The silhouette is outlined from the hull of all eight projected corners after the faces are
    // filled, so edges between visible faces get no line.
    std::vector<QPointF> projected;
    for (const V3& p : v)
        projected.push_back(view.Screen(p));
    const std::vector<QPointF> hull = ConvexHull(projected);
    QPainter p(&image);
    PreparePainter(p);
    p.setPen(Shade(ramp, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(QPolygonF(QList<QPointF>(hull.begin(), hull.end())));
}

// draw closures capture Paint's locals by reference, so they are only valid while Paint runs;
// Paint calls them all before returning.
struct Part {
    double depth;
    std::function<void(QImage&)> draw;
};

// Fixed colours for boots, belt, eyes and metal, independent of the recoloured ramps.
const QColor BootColour = Fixed(70, 48, 32);
const QColor BootOutline = Fixed(34, 24, 18);
const QColor BeltColour = Fixed(84, 60, 36);
const QColor EyeColour = Fixed(28, 22, 40);
const QColor TrrlEye = Fixed(250, 206, 60);
const QColor Metal = Fixed(92, 98, 116);
const QColor MetalOutline = Fixed(30, 30, 38);

// Paints everything that does not depend on depth order first (the shadow), collects the
// depth-ordered parts, sorts and draws them, and then adds the effect.
QImage Paint(const Build& b, const Pose& pose, int heading, int frame)
{
    QImage image = Canvas(BodyFrameWidth, BodyFrameHeight);
    const View view(heading);
    const Joints j = Solve(b, pose);
    std::vector<Part> parts;
    // depth orders parts: larger values are nearer and are drawn later.
    auto add = [&](double depth, std::function<void(QImage&)> draw) { parts.push_back({depth, std::move(draw)}); };
    // A side counts as near when its shoulder is at least as near as the chest. The same test
    // shades both the leg and the arm on that side, lighter when near.
    auto nearSide = [&](int s) { return view.Depth(j.shoulder[s]) >= view.Depth(j.chest); };

    // Ground shadow first, under everything.
    {
        // The shadow sits at ground height 0 between the feet and is drawn straight onto the image
        // before any part, so every part covers it.
        const QPointF c = view.Screen(V3{j.pelvis.x, 0, (j.foot[0].z + j.foot[1].z) * 0.5});
        FillEllipse(image, c.x(), c.y() + 0.5, 9, 3, Fixed(20, 30, 18));
    }

    for (int s = 0; s < 2; ++s) {
        // A leg's depth is the mean of its hip, knee and foot depths.
        const double depth = (view.Depth(j.hip[s]) + view.Depth(j.knee[s]) + view.Depth(j.foot[s])) / 3;
        const int shade = nearSide(s) ? 8 : 6;
        add(depth, [&, s, shade](QImage& img) {
            // The boot goes down first with its outline, the shin and thigh over it, then the boot
            // again two pixels narrower and without outline, so it stays on top of the shin's end.
            Capsule(img, view.Screen(j.foot[s]), view.Screen(j.toe[s]), b.legWidth - 1, BootColour, BootOutline);
            Capsule(img, view.Screen(j.knee[s]), view.Screen(j.foot[s]), b.legWidth, Shade(RampTrousers, shade),
                    Shade(RampTrousers, 2));
            Capsule(img, view.Screen(j.hip[s]), view.Screen(j.knee[s]), b.legWidth + 1, Shade(RampTrousers, shade + 1),
                    Shade(RampTrousers, 2));
            Capsule(img, view.Screen(j.foot[s]), view.Screen(j.toe[s]), b.legWidth - 2, BootColour, BootColour);
        });
    }

    if (b.trrl) {
        // The tail hangs from the small of the back and rests its tip on the ground.
        // It swings out to the figure's left so that it reads as a tail from behind too.
        V3 root = j.pelvis + V3{0, 2, -3};
        V3 mid = j.pelvis + V3{-2, -5, -9};
        // The tip's height is a fixed 1 rather than relative to the pelvis, so it stays on the
        // ground after the lift. A falling figure instead tips the whole tail with the body around
        // the lifted pelvis.
        V3 tip = V3{j.pelvis.x - 7, 1, j.pelvis.z - 13};
        if (pose.fall != 0) {
            mid = j.pelvis + TipBack(V3{-2, -5, -9}, pose.fall);
            tip = j.pelvis + TipBack(V3{-7, -12, -13}, pose.fall);
        }
        // The -0.5 sends the tail behind parts of similar depth.
        add((view.Depth(root) + view.Depth(tip)) / 2 - 0.5, [&, root, mid, tip](QImage& img) {
            // The tip segment is drawn first so the thicker root segment covers the joint at mid.
            Capsule(img, view.Screen(mid), view.Screen(tip), b.legWidth - 3, Shade(RampSkin, 7), Shade(RampSkin, 2));
            Capsule(img, view.Screen(root), view.Screen(mid), b.legWidth - 1, Shade(RampSkin, 8), Shade(RampSkin, 2));
        });
    }

    // Hips and torso.
    add(view.Depth(j.pelvis) + 0.01, [&](QImage& img) {
        // A thick band across both hips. Its +0.01 depth nudge puts it over a leg at equal depth,
        // and the torso's +0.02 puts the torso over it.
        Capsule(img, view.Screen(j.hip[0]), view.Screen(j.hip[1]), b.legWidth + 2, Shade(RampTrousers, 8),
                Shade(RampTrousers, 2));
    });
    add(view.Depth((j.pelvis + j.chest) * 0.5) + 0.02, [&](QImage& img) {
        // The box starts 8% of the way up the spine, so the torso narrows from shoulderHalf to
        // waistHalf just above the hips.
        const V3 waist = j.pelvis + (j.chest - j.pelvis) * 0.08;
        Box(img, view, waist, b.waistHalf, j.chest, b.shoulderHalf, b.chestDepth * 0.5, pose.lean, RampShirt, 8);
        const V3 beltL = waist + V3{-b.waistHalf, 1, 0}, beltR = waist + V3{b.waistHalf, 1, 0};
        const V3 fwd{0, -std::sin(pose.lean), std::cos(pose.lean)};
        // The belt shows on the side of the torso facing the viewer.
        const V3 face = view.Depth(fwd) >= 0 ? fwd * (b.chestDepth * 0.5) : fwd * (-b.chestDepth * 0.5);
        QPainter p(&img);
        PreparePainter(p);
        p.setPen(QPen(BeltColour, 2));
        // The belt is drawn one unit above the waist on whichever face, front or back, is turned
        // to the viewer.
        p.drawLine(view.Screen(beltL + face), view.Screen(beltR + face));
    });

    for (int s = 0; s < 2; ++s) {
        // Arm depth is the mean of its three joints, and the ±0.05 puts the near arm over the
        // torso and the far arm under it when depths tie.
        const double depth = (view.Depth(j.shoulder[s]) + view.Depth(j.elbow[s]) + view.Depth(j.hand[s])) / 3;
        const int shade = nearSide(s) ? 9 : 6;
        const bool holdsGun = pose.gun && s == 1;
        const bool holdsTool = pose.tool && s == 1;
        add(depth + (nearSide(s) ? 0.05 : -0.05), [&, s, shade, holdsGun, holdsTool](QImage& img) {
            Capsule(img, view.Screen(j.shoulder[s]), view.Screen(j.elbow[s]), b.armWidth + 1, Shade(RampShirt, shade),
                    Shade(RampShirt, 2));
            Capsule(img, view.Screen(j.elbow[s]), view.Screen(j.hand[s]), b.armWidth, Shade(RampShirt, shade - 1),
                    Shade(RampShirt, 2));
            if (holdsGun || holdsTool) {
                // Unit direction of the forearm, using the forearm's length, so the gun (8 units)
                // or tool (6) extends straight along it from the hand.
                const V3 dir = (j.hand[s] - j.elbow[s]) * (1.0 / b.foreArm);
                const V3 end = j.hand[s] + dir * (holdsGun ? 8 : 6);
                Capsule(img, view.Screen(j.hand[s]), view.Screen(end), holdsGun ? 2 : 1, Metal, MetalOutline);
            }
            // The hand disc comes last, covering the forearm's end and the base of the gun or
            // tool.
            Disc(img, view.Screen(j.hand[s]), b.armWidth * 0.5 + 0.3, Shade(RampSkin, 10), Shade(RampSkin, 3));
        });
    }

    // Head, face and hair.
    const double headDepth = view.Depth(j.head) + 0.1;
    // The head disc gets a highlight toward the upper left, on the side the light comes from.
    add(headDepth, [&](QImage& img) {
        const QPointF c = view.Screen(j.head);
        Disc(img, c, b.headR, Shade(RampSkin, 9), Shade(RampSkin, 2));
        FillEllipse(img, c.x() - b.headR * 0.3, c.y() - b.headR * 0.3, b.headR * 0.45, b.headR * 0.45, Shade(RampSkin, 11));
        if (b.trrl) {
            // Trrl skin specks sit at fixed pixel offsets from the head's centre, whatever the
            // heading.
            Put(img, static_cast<int>(c.x() + 2), static_cast<int>(c.y() - 3), Shade(RampSkin, 6));
            Put(img, static_cast<int>(c.x() - 3), static_cast<int>(c.y() + 1), Shade(RampSkin, 6));
        }
        const V3 right{1, 0, 0};
        for (int s = -1; s <= 1; s += 2) {
            // Each eye sits near the front of the head, 0.38 headR to either side, and is drawn
            // only when it is more than 0.2 headR nearer than the head centre, which is 1.2 units
            // for a Terran male. Seen from behind, no eye passes.
            const V3 eye = j.head + j.forward * (b.headR * 0.85) + right * (s * b.headR * 0.38) + j.up * (b.headR * 0.05);
            if (view.Depth(eye) - view.Depth(j.head) > b.headR * 0.2) {
                const QPointF e = view.Screen(eye);
                Put(img, static_cast<int>(std::floor(e.x())), static_cast<int>(std::floor(e.y())), b.trrl ? TrrlEye : EyeColour);
                // Trrl eyes are two pixels tall.
                if (b.trrl)
                    Put(img, static_cast<int>(std::floor(e.x())), static_cast<int>(std::floor(e.y())) - 1, TrrlEye);
            }
        }
        const V3 mouth = j.head + j.forward * (b.headR * 0.9) - j.up * (b.headR * 0.45);
        // The mouth needs 0.4 headR of nearness, so it shows only when the face is turned further
        // toward the viewer than the eyes need.
        if (view.Depth(mouth) - view.Depth(j.head) > b.headR * 0.4) {
            const QPointF m = view.Screen(mouth);
            Put(img, static_cast<int>(std::floor(m.x())), static_cast<int>(std::floor(m.y())), Shade(RampSkin, 4));
        }
    });
    if (!b.trrl) {
        // The cap's centre is above and behind the head's. It is drawn just over the head when
        // that centre is nearer and just under it otherwise, so from the front the face shows
        // below the hair.
        const V3 capCentre = j.head + j.up * (b.headR * 0.32) - j.forward * (b.headR * 0.3);
        // Female hair caps are 8% larger.
        const double capR = b.headR * (b.female ? 1.08 : 1.0);
        add(view.Depth(capCentre) > view.Depth(j.head) ? headDepth + 0.01 : headDepth - 0.01, [&, capCentre, capR](QImage& img) {
            const QPointF c = view.Screen(capCentre);
            Disc(img, c, capR, Shade(RampHair, 8), Shade(RampHair, 2));
            FillEllipse(img, c.x() - capR * 0.35, c.y() - capR * 0.4, capR * 0.4, capR * 0.3, Shade(RampHair, 11));
        });
        if (b.female) {
            // Long hair hangs behind the head down to 2.3 headR below it, and its depth of the
            // nearer end minus 0.2 keeps it behind the head.
            const V3 top = j.head - j.forward * (b.headR * 0.55) + j.up * (b.headR * 0.1);
            const V3 bottom = j.head - j.forward * (b.headR * 0.75) - j.up * (b.headR * 2.3);
            add(std::min(view.Depth(top), view.Depth(bottom)) - 0.2, [&, top, bottom](QImage& img) {
                Capsule(img, view.Screen(top), view.Screen(bottom), static_cast<int>(b.headR * 1.5), Shade(RampHair, 7),
                        Shade(RampHair, 2));
            });
        }
    } else {
        // The crest: a saw-toothed fin along the middle of the skull from the brow to the nape (further
        // down the back for the females), a little thick so it shows from the front too.
        const int teeth = b.female ? 5 : 4;
        // The arc runs from 30° in front of straight up back to arcEnd. A male crest spans 150° in
        // 8 steps of 18.75°.
        const double arcEnd = b.female ? 150 : 120;
        std::vector<V3> fin;
        for (int k = 0; k <= teeth * 2; ++k) {
            const double theta = (-30 + (arcEnd + 30) * k / (teeth * 2.0)) * Pi / 180;
            // Odd steps reach out to 1.95 headR as tooth tips and even steps dip to 1.3 as
            // notches.
            const double radius = k % 2 == 1 ? 1.95 : 1.3;
            fin.push_back(j.head + (j.up * std::cos(theta) - j.forward * std::sin(theta)) * (b.headR * radius));
        }
        // The inner edge at 0.8 headR runs back in reverse, closing the outline into one polygon.
        for (int k = teeth * 2; k >= 0; --k) {
            const double theta = (-30 + (arcEnd + 30) * k / (teeth * 2.0)) * Pi / 180;
            fin.push_back(j.head + (j.up * std::cos(theta) - j.forward * std::sin(theta)) * (b.headR * 0.8));
        }
        // The centroid of the fin outline decides whether the crest is drawn over or under the
        // head.
        V3 finMiddle{};
        for (const V3& q : fin)
            finMiddle = finMiddle + q * (1.0 / static_cast<double>(fin.size()));
        add(view.Depth(finMiddle) > view.Depth(j.head) ? headDepth + 0.02 : headDepth - 0.02, [&, fin, teeth](QImage& img) {
            auto shape = [&](double dx) {
                std::vector<QPointF> pts;
                for (const V3& q : fin)
                    pts.push_back(view.Screen(q + V3{dx, 0, 0}));
                return pts;
            };
            const std::vector<QPointF> flat = shape(0);
            // The shoelace sum is twice the signed area of the projected fin, and under 40 it
            // reads as seen nearly edge-on.
            double area = 0;
            for (std::size_t i = 0; i < flat.size(); ++i) {
                const QPointF& a = flat[i];
                const QPointF& c = flat[(i + 1) % flat.size()];
                area += a.x() * c.y() - c.x() * a.y();
            }
            if (std::abs(area) < 40) {
                // Seen edge-on from the front or back: a thick ridge over the skull.
                std::vector<QPointF> ridge;
                for (std::size_t k = 0; k <= static_cast<std::size_t>(teeth) * 2; ++k) {
                    // The inner edge was pushed in reverse, so flat[size - 1 - k] is the inner
                    // point matching outer point k; the ridge runs 45% of the way out between
                    // them.
                    const QPointF outer = flat[k], inner = flat[flat.size() - 1 - k];
                    ridge.push_back(inner + (outer - inner) * 0.45);
                }
                QPainter p(&img);
                PreparePainter(p);
                // A 5-pixel dark stroke is laid first and a 3-pixel fill over it, outlining the
                // ridge.
                p.setPen(QPen(Shade(RampHair, 2), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF(QList<QPointF>(ridge.begin(), ridge.end())));
                p.setPen(QPen(Shade(RampHair, 9), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawPolyline(QPolygonF(QList<QPointF>(ridge.begin(), ridge.end())));
                return;
            }
            // Dark copies shifted 1.6 units to either side form the outline, and lighter copies at
            // ±0.8 fill it, giving the fin a thickness with a darker left face.
            FillPolygon(img, shape(-1.6), Shade(RampHair, 2));
            FillPolygon(img, shape(1.6), Shade(RampHair, 2));
            FillPolygon(img, shape(-0.8), Shade(RampHair, 8));
            FillPolygon(img, shape(0.8), Shade(RampHair, 10));
        });
        // Fins at the sides of the head, swept back, in the crest's colour.
        for (int s = -1; s <= 1; s += 2) {
            // Side fins start near the head's sides and sweep up and back.
            const V3 root = j.head + V3{s * b.headR * 0.85, 0, 0} - j.forward * (b.headR * 0.1);
            const V3 tip = j.head + V3{s * b.headR * 1.5, 0, 0} + j.up * (b.headR * 0.5) - j.forward * (b.headR * 0.7);
            add(view.Depth(root) > view.Depth(j.head) ? headDepth + 0.03 : headDepth - 0.03, [&, root, tip](QImage& img) {
                Capsule(img, view.Screen(root), view.Screen(tip), 3, Shade(RampHair, 8), Shade(RampHair, 2));
            });
        }
    }

    // Ascending depth draws the farthest part first and the nearest last. Being stable, the sort
    // keeps the order of adding among equal depths.
    std::stable_sort(parts.begin(), parts.end(), [](const Part& a, const Part& c) { return a.depth < c.depth; });
    for (const Part& part : parts)
        part.draw(image);

    // Effects over everything.
    const QPointF rightHand = view.Screen(j.hand[1]);
    switch (pose.effect) {
    case Effect::None:
        break;
    case Effect::Muzzle: {
        // The flash sits 11 units along the forearm past the hand, beyond the gun's 8-unit barrel.
        const V3 dir = (j.hand[1] - j.elbow[1]) * (1.0 / b.foreArm);
        const QPointF m = view.Screen(j.hand[1] + dir * 11);
        FillEllipse(image, m.x(), m.y(), 3.5, 2.5, Fixed(255, 200, 80));
        FillEllipse(image, m.x(), m.y(), 2, 1.5, Fixed(255, 250, 210));
        break;
    }
    case Effect::Psi:
    case Effect::PsiBright: {
        const bool bright = pose.effect == Effect::PsiBright;
        for (int s = 0; s < 2; ++s) {
            const QPointF h = view.Screen(j.hand[s]);
            const double r = bright ? 6 : 4;
            // Twelve dots every 30° around each hand, turned 0.4 rad further each frame so the
            // ring spins across frames.
            for (int k = 0; k < 12; ++k) {
                const double a = k * Pi / 6 + frame * 0.4;
                Put(image, static_cast<int>(h.x() + std::cos(a) * r), static_cast<int>(h.y() + std::sin(a) * r),
                    k % 2 ? Fixed(200, 130, 255) : Fixed(140, 230, 255));
            }
            if (bright)
                FillEllipse(image, h.x(), h.y(), 2, 2, Fixed(240, 220, 255));
        }
        break;
    }
    case Effect::Impact: {
        const QPointF c = view.Screen((j.chest + j.pelvis) * 0.5 + V3{0, 3, 0});
        QPainter p(&image);
        PreparePainter(p);
        p.setPen(Fixed(255, 150, 60));
        for (int k = 0; k < 8; ++k) {
            // Eight rays from radius 2 to 7 at 45° steps, offset by 0.3 rad.
            const double a = k * Pi / 4 + 0.3;
            p.drawLine(QPointF(c.x() + std::cos(a) * 2, c.y() + std::sin(a) * 2),
                       QPointF(c.x() + std::cos(a) * 7, c.y() + std::sin(a) * 7));
        }
        // This painter is ended before FillEllipse draws on the same image; Qt allows one active
        // painter per device.
        p.end();
        FillEllipse(image, c.x(), c.y(), 2.5, 2.5, Fixed(255, 246, 210));
        break;
    }
    case Effect::Sparks:
        for (int k = 0; k < 5; ++k) {
            // Five sparks on a 4 by 3 ellipse centred two pixels above the right hand, shifted by
            // the frame number so they flicker.
            const double a = k * 1.3 + frame;
            Put(image, static_cast<int>(rightHand.x() + std::cos(a) * 4), static_cast<int>(rightHand.y() + std::sin(a) * 3 - 2),
                Fixed(255, 230, 120));
        }
        break;
    }
    return image;
}

// word selects the action and frame counts from 1. Tables are read at frame - 1, so frame must lie
// within ActionFrames(word); any other word keeps the default standing pose.
Pose ActionPose(int word, int frame)
{
    Pose p;
    const int L = 0, R = 1;
    switch (word) {
    // Frames 2 and 3 lead with the right leg, 4 and 5 with the left. Frames 2 and 4 are the full
    // stride, and 3 and 5 have the back leg lifting through.
    case 1: // Walk: frame 1 at rest, 2..5 one full stride.
        if (frame > 1) {
            p.lean = 0.08;
            const bool rightLead = frame == 2 || frame == 3;
            const int lead = rightLead ? R : L, back = rightLead ? L : R;
            if (frame == 2 || frame == 4) {
                p.hip[lead] = 0.45;
                p.knee[lead] = 0.1;
                p.hip[back] = -0.35;
                p.knee[back] = 0.35;
                // Arms swing opposite the legs: the back leg's arm goes forward.
                p.arm[back] = 0.45;
                p.arm[lead] = -0.4;
                p.elbow = {0.35, 0.35};
            } else {
                p.hip[lead] = 0.0;
                p.knee[lead] = 0.05;
                p.hip[back] = 0.3;
                p.knee[back] = 0.85;
                p.arm[back] = 0.1;
                p.arm[lead] = -0.1;
            }
        }
        break;
    case 2: { // Pickup: bend down, reach the ground, grip, come back up.
        // The four frames of the bend, reach, grip and rise; the right leg bends a little less
        // than the left.
        static constexpr double Lean[] = {0.45, 0.9, 0.95, 0.4};
        static constexpr double Hip[] = {0.35, 1.0, 1.05, 0.3};
        static constexpr double Knee[] = {0.5, 1.5, 1.55, 0.45};
        p.lean = Lean[frame - 1];
        p.hip = {Hip[frame - 1], Hip[frame - 1] * 0.8};
        p.knee = {Knee[frame - 1], Knee[frame - 1] * 0.9};
        // Arms reach further each frame, 0.2 to 0.6 on the left, until frame 4 pulls them back.
        p.arm = {0.2 * frame, 0.25 * frame};
        if (frame == 4)
            p.arm = {0.3, 0.35};
        // The right elbow straightens at frame 3, the grip.
        p.elbow = {0.1, frame == 3 ? 0.0 : 0.1};
        break;
    }
    case 3: // Manip: hands busy in front, a tool in the right one.
        p.tool = true;
        p.arm = {1.1, 1.2};
        p.elbow = {0.6, 0.5};
        if (frame == 2) {
            p.arm[R] = 1.45;
            p.arm[L] = 0.95;
        } else if (frame == 3) {
            p.arm[R] = 1.0;
            p.arm[L] = 1.35;
        } else if (frame == 4) {
            p.effect = Effect::Sparks;
        }
        p.lean = 0.15;
        p.nod = 0.3;
        break;
    case 4: // Hit: thrown back by a blow.
        // Lean goes -0.25, then -0.35, then eases back to -0.12 on the last frame.
        p.lean = frame == 1 ? -0.25 : frame == 2 ? -0.35 : -0.12;
        p.arm = {0.5, 0.4};
        p.armOut = {0.6, 0.6};
        p.elbow = {0.6, 0.6};
        p.knee = {0.25, 0.15};
        p.hip = {0.1, -0.1};
        p.nod = -0.25;
        if (frame == 1)
            p.effect = Effect::Impact;
        break;
    case 5: { // Die: stagger, buckle, fall back, lie still (the last frame is held).
        // Frame 4's 1.45 rad tips the figure about 83° back, nearly flat.
        static constexpr double Fall[] = {0.0, 0.45, 1.05, 1.45};
        p.fall = Fall[frame - 1];
        p.lean = frame == 1 ? -0.3 : 0.2;
        // Knees, hips and arms all grow with the frame: at frame 4 the left knee is at 1.3.
        p.knee = {0.3 + 0.25 * frame, 0.25 + 0.2 * frame};
        p.hip = {0.2 * frame, 0.15 * frame};
        p.arm = {0.3 + 0.2 * frame, 0.2 + 0.3 * frame};
        p.armOut = {0.2 + 0.25 * frame, 0.2 + 0.2 * frame};
        p.nod = -0.2;
        // From frame 2 the body rests on whatever part of it is lowest, not only on the feet.
        p.groundOnBody = frame >= 2;
        break;
    }
    case 6: { // Sit: lower down and sit on the ground, knees up (the last frame is held).
        // Hips and knees fold further each frame, and only frame 3 sits on the ground with a
        // slight backward lean.
        static constexpr double Hip[] = {0.7, 1.4, 1.9};
        static constexpr double Knee[] = {1.0, 2.1, 2.7};
        p.hip = {Hip[frame - 1], Hip[frame - 1]};
        p.knee = {Knee[frame - 1], Knee[frame - 1]};
        p.spread = {0.15, 0.15};
        p.lean = frame == 3 ? -0.1 : 0.25;
        p.arm = {0.9, 0.9};
        p.elbow = {0.6, 0.6};
        p.groundOnBody = frame == 3;
        break;
    }
    case 7: // Stand: a wave of the right hand.
        // The right arm rises to 1.6 and then to 2.7, above the head. The elbow bends 0.6 in frame
        // 1, 0.2 in frames 2 and 4, and 0.9 in frame 3.
        p.arm[R] = frame == 1 ? 1.6 : 2.7;
        p.armOut[R] = 0.35;
        p.elbow[R] = frame == 3 ? 0.9 : 0.2;
        if (frame == 1)
            p.elbow[R] = 0.6;
        break;
    case 8: // Shoot: raise the pistol, aim, fire, lower.
        p.gun = true;
        // The right arm rises to 0.9 with a bent elbow, aims straight at 1.55 in frames 2 and 3,
        // and drops to 1.3 in frame 4; the left hand rests near the body.
        p.arm[R] = frame == 1 ? 0.9 : frame == 4 ? 1.3 : 1.55;
        p.elbow[R] = frame == 1 ? 0.5 : 0.0;
        p.armOut[R] = 0.05;
        p.arm[L] = 1.2;
        p.elbow[L] = 0.7;
        p.hip = {-0.15, 0.2};
        p.lean = frame == 3 ? -0.06 : 0.04;
        if (frame == 3)
            p.effect = Effect::Muzzle;
        break;
    case 9: // Fist: guard, right jab, guard, left jab.
        p.arm = {0.9, 0.9};
        // Both fists are held up with elbows bent sharply, and a jabbing arm straightens to elbow
        // 0.05 with a forward lean.
        p.elbow = {1.8, 1.8};
        p.armOut = {0.05, 0.05};
        p.hip = {0.25, -0.2};
        p.knee = {0.2, 0.3};
        if (frame == 2) {
            p.arm[R] = 1.5;
            p.elbow[R] = 0.05;
            p.lean = 0.18;
        } else if (frame == 4) {
            p.arm[L] = 1.5;
            p.elbow[L] = 0.05;
            p.lean = 0.18;
        }
        break;
    case 10: // PSI: hands raised, mind force gathering between them.
        // Hands start at 1.4 and lift to 2.0; the effect brightens only in frame 3.
        p.arm = {frame == 1 ? 1.4 : 2.0, frame == 1 ? 1.4 : 2.0};
        p.armOut = {0.5, 0.5};
        p.elbow = {0.3, 0.3};
        p.nod = -0.15;
        p.lean = -0.05;
        p.effect = frame == 3 ? Effect::PsiBright : Effect::Psi;
        break;
    default:
        break;
    }
    return p;
}

} // namespace

// Index 0 is unused. Words outside 1..ActionWordCount get 0 frames, so AddBodyArt paints no stills
// for them.
int ActionFrames(int word)
{
    static constexpr int Frames[ActionWordCount + 1] = {0, 5, 4, 4, 3, 4, 3, 4, 4, 4, 4};
    return word >= 1 && word <= ActionWordCount ? Frames[word] : 0;
}

// Unknown words get 1; the value is passed to AddAnim by AddBodyArt.
int ActionSpeed(int word)
{
    static constexpr int Speeds[ActionWordCount + 1] = {0, 2, 4, 4, 4, 6, 5, 5, 3, 3, 4};
    return word >= 1 && word <= ActionWordCount ? Speeds[word] : 1;
}

// body is clamped to 1..BodyCount and heading is clamped inside View, while word and frame go
// through as given.
QImage PaintBodyFrame(int body, int word, int heading, int frame)
{
    const Build& b = Builds[static_cast<std::size_t>(std::clamp(body, 1, BodyCount) - 1)];
    return Paint(b, ActionPose(word, frame), heading, frame);
}

// Each body gets its own sheet file, 20 frames wide. Across the ten words that is 39 frames times
// 6 headings, 234 stills per body, plus one animation per word and heading, 60 per body.
void AddBodyArt(GrhIndex& index)
{
    for (int body = 1; body <= BodyCount; ++body) {
        const int file = grh::FirstBodyFile + body - 1;
        index.SetSheetWidth(file, BodyFrameWidth * 20);
        for (int word = 1; word <= ActionWordCount; ++word) {
            for (int heading = 1; heading <= 6; ++heading) {
                std::vector<int> frames;
                for (int f = 1; f <= ActionFrames(word); ++f) {
                    const int number = grh::BodyFrameGrh(body, word, heading, f);
                    index.AddStill(number, file, PaintBodyFrame(body, word, heading, f));
                    frames.push_back(number);
                }
                // The animation lists its stills in frame order, under the number grh::BodyAnimGrh
                // gives.
                index.AddAnim(grh::BodyAnimGrh(body, word, heading), frames, ActionSpeed(word));
            }
        }
    }
}

} // namespace veyra::assets
