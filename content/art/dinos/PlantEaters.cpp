/*
 * Builds ten plant-eating species, indexes 0 to 9, from tables of page positions and thicknesses.
 * Each species function fills its own SpeciesBuilder from the body outward and returns what take()
 * hands over; addPlantEaters appends the results in index order. Where plates, spikes or knobs
 * must sit on a curved surface, their positions are not typed in but sampled from the same tube
 * that forms the body, tail or frill, so they follow when its knots change. The animals face right
 * and page y grows downward, so up is negative y.
 */
#include "content/art/dinos/DinoBuilder.h"

namespace bv::art {

namespace {

// A plate standing on the ridge of a tube at arc fraction t, `height` tall, `width` at its base.
void ridgePlate(SpeciesBuilder& b, Part& part, const TubeSpec& along, float t, float height,
                float width) {
    // Samples the whole tube, so t counts along the full curve even when the part covers only one
    // segment of it. The last ring of the slice from 0 to t is the one at t, with its center,
    // normal and half height.
    auto rings = sampleTube(along);
    const Ring r = sliceRings(rings, 0.0f, t).back(); // a copy: the sliced list is a temporary
    float sum = 0;
    for (const auto& q : rings)
        sum += q.n.y;
    // The normals may point to either side of the tube. Their summed y picks the side once for the
    // whole tube, so plates along a strongly curved stretch cannot end up on opposite sides. A sum
    // of zero or less means they already point up the page.
    P2 up = sum <= 0 ? r.n : r.n * -1.0f;
    // The direction along the ridge, at a right angle to up: for up = {0, -1} it is {1, 0},
    // towards the head.
    P2 a{-up.y, up.x};
    // Sinks the base 14 px below the surface, so that the body covers the plate's foot and no gap
    // opens where the back curves.
    P2 base = r.c + up * (r.h - 14);
    float half = width / 2;
    // Five points: two at the base, two shoulders at 55% of the height and a tip leaning slightly
    // along a. For height 175 and width 148.75 the shoulders are 96 px up, 63 px to one side and
    // 59.5 px to the other, and the tip is shifted by 10.5 px. The center, 42% up, lies inside, as
    // a plate needs.
    Shape& s = b.plate(part,
                       {base - a * half, base + up * (height * 0.55f) - a * (half * 0.85f),
                        base + up * height + a * (height * 0.06f),
                        base + up * (height * 0.55f) + a * (half * 0.8f), base + a * half},
                       base + up * (height * 0.42f), Layer::Back, 8);
    s.pattern = Pattern::Bands;
    // two rows: the far row is drawn peeking out behind the near one
    s.depth = 22;
    // The model gets a plate at depth 22 and another at -22 from this one shape, so callers ask
    // for each position only once.
    s.pair = true;
    s.farShift = {-48, -14};
}

Species brachiosaurus() {
    SpeciesBuilder b(0, "Brachiosaurus", false, 3.1f);
    b.body(
        {{640, 770, 140, 130}, {820, 720, 200, 170}, {1050, 690, 205, 175}, {1230, 650, 150, 140}},
        Pattern::Spots, 0.5f);
    b.neck({{1200, 620, 120, 105}, {1330, 470, 82, 75}, {1420, 330, 65, 60}, {1470, 250, 58, 54}});
    Part& head = b.head("Neck", {{1455, 238, 58, 50}, {1540, 234, 52, 44}, {1625, 256, 36, 32}},
                        {1512, 220}, 22, {1612, 240}, {{1520, 272}, {1580, 279}, {1640, 271}});
    // A bump on top of the skull. In the Main layer it melts into the head's outline instead of
    // showing a line of its own.
    b.tube(head, {{1478, 205, 30, 34}, {1525, 190, 26, 30}}, Layer::Main, 0.9f, 0.9f);
    b.jaw({{1510, 276, 20, 30}, {1620, 281, 16, 24}}, false);
    b.tail({{660, 780, 100, 95},
            {480, 820, 66, 60},
            {320, 870, 38, 34},
            {190, 880, 14, 12},
            {140, 875, 0, 0}},
           4, Pattern::Bands);
    // The far front leg is drawn 70 px ahead and the far back leg 70 px behind, each 14 px higher,
    // so four separate legs show on the page. The same shift for both would crowd one pair against
    // the other.
    b.pillarLeg("LegFR", "LegFL", {1180, 760}, 1190, 82, 62, 95, {70, -14});
    b.pillarLeg("LegBR", "LegBL", {760, 800}, 750, 96, 64, 100, {-70, -14});
    return b.take();
}

Species stegosaurus() {
    SpeciesBuilder b(1, "Stegosaurus", false, 2.1f);
    // Kept as a TubeSpec because the curve is used twice: its knots shape the body, and ridgePlate
    // samples it to seat the plates.
    TubeSpec back;
    back.knots = {
        {620, 760, 150, 140}, {820, 650, 215, 165}, {1050, 680, 190, 155}, {1220, 770, 120, 110}};
    b.body(back.knots, Pattern::Spots, 0.5f);
    b.neck({{1200, 790, 85, 75}, {1330, 830, 62, 56}, {1420, 850, 55, 50}});
    b.head("Neck", {{1410, 840, 52, 44}, {1490, 855, 42, 36}, {1560, 880, 26, 24}}, {1455, 828}, 18,
           {1548, 866}, {{1470, 885}, {1530, 892}, {1582, 884}});
    b.jaw({{1465, 888, 16, 26}, {1560, 893, 12, 20}}, false);
    TubeSpec tail;
    tail.knots = {{640, 770, 110, 100},
                  {470, 760, 70, 62},
                  {320, 720, 40, 36},
                  {200, 680, 16, 14},
                  {150, 665, 0, 0}};
    tail.capStart = 0;
    tail.capEnd = 0;
    b.tail(tail.knots, 5, Pattern::None);
    Part& plates = b.part("Plates", "Body", {900, 560});
    // ts and hs are read in pairs and the loop runs to 7, so a new plate needs an entry in both
    // and a higher limit. The heights peak at 175 near the middle of the back and fall to 95 at
    // both ends.
    const float ts[] = {0.14f, 0.25f, 0.36f, 0.47f, 0.58f, 0.69f, 0.8f};
    const float hs[] = {95, 135, 165, 175, 160, 130, 95};
    for (int i = 0; i < 7; ++i)
        ridgePlate(b, plates, back, ts[i], hs[i], hs[i] * 0.85f);
    // These plates hang on the tail nodes and not on "Plates", so they swing with the tail. tail()
    // must have run first to create the nodes, and the fractions 0.1 and 0.32 count along the
    // whole tail, not along one segment.
    ridgePlate(b, b.get("Tail1"), tail, 0.1f, 100, 90);
    ridgePlate(b, b.get("Tail2"), tail, 0.32f, 70, 64);
    Part& end = b.get("Tail4");
    // The tail spikes are pairs without a far shift: the model has both sides, but the page shows
    // only the near ones.
    b.horn(end, {250, 690}, {170, 570}, 17, Layer::Back, 30, true);
    b.horn(end, {215, 680}, {100, 612}, 16, Layer::Back, 26, true);
    b.pillarLeg("LegFR", "LegFL", {1150, 820}, 1165, 62, 50, 85, {60, -12});
    b.pillarLeg("LegBR", "LegBL", {830, 780}, 820, 98, 62, 95, {-65, -12});
    return b.take();
}

Species gallimimus() {
    SpeciesBuilder b(2, "Gallimimus", false, 1.5f);
    b.body({{760, 640, 110, 95}, {900, 620, 140, 110}, {1040, 600, 120, 95}, {1120, 580, 85, 75}},
           Pattern::Feathers, 0.5f);
    b.neck({{1100, 570, 60, 55}, {1190, 470, 42, 40}, {1250, 340, 36, 34}, {1290, 290, 34, 32}},
           Pattern::Bands);
    b.head("Neck", {{1290, 280, 40, 34}, {1360, 290, 30, 26}, {1425, 306, 14, 12}}, {1322, 266}, 16,
           {1395, 294}, {{1335, 308}, {1400, 313}, {1436, 308}});
    b.jaw({{1330, 312, 10, 18}, {1410, 315, 8, 12}}, false);
    b.tail({{780, 650, 90, 80},
            {600, 620, 55, 48},
            {430, 590, 30, 26},
            {300, 570, 10, 8},
            {250, 565, 0, 0}},
           5, Pattern::Stripes);
    b.hindLeg("LegBR", "LegBL", {920, 680}, 85, {995, 855}, {940, 1070}, 100, 70, {-75, -10});
    b.arm("ArmR", "ArmL", {1090, 640}, {1130, 710}, {1185, 730}, 16, 75, {-25, -6});
    return b.take();
}

Species ankylosaurus() {
    SpeciesBuilder b(3, "Ankylosaurus", false, 1.5f);
    TubeSpec back;
    back.knots = {
        {600, 800, 130, 170}, {800, 720, 190, 220}, {1050, 720, 185, 210}, {1250, 790, 120, 150}};
    Part& body = b.body(back.knots, Pattern::Scutes, 0.45f);
    for (float t : {0.2f, 0.35f, 0.5f, 0.65f, 0.8f}) {
        // r.n is used without the sign check made in ridgePlate, so this relies on the normals of
        // this tube pointing up. Keep the knots running from tail to head.
        auto r = sliceRings(sampleTube(back), 0.0f, t).back();
        // The spike's base is sunk 20 px into the back, and its tip lies 70 px further out and 25
        // px towards the tail, which leaves about 50 px showing.
        P2 top = r.c + r.n * (r.h - 20);
        b.horn(body, top, top + r.n * 70 + P2{-25, 0}, 22, Layer::Back, 120, true);
    }
    b.neck({{1230, 800, 80, 90}, {1330, 830, 70, 75}});
    Part& head = b.head("Neck", {{1320, 820, 72, 70}, {1420, 830, 62, 60}, {1490, 850, 42, 44}},
                        {1388, 805}, 18, {1478, 835}, {{1400, 880}, {1460, 885}, {1512, 876}});
    b.horn(head, {1340, 790}, {1295, 750}, 16, Layer::Front, 40, true, {12, -6});
    b.jaw({{1400, 885, 16, 40}, {1490, 884, 12, 30}}, false);
    // Unlike tails that run to a point, this one ends with a thickness of 22 so that it can carry
    // the club.
    b.tail({{620, 820, 90, 90}, {470, 840, 55, 50}, {330, 850, 32, 28}, {220, 850, 22, 20}}, 4,
           Pattern::Bands);
    Part& club = b.part("Club", "Tail4", {230, 850});
    // The club starts at x 245, overlapping the tail's end at 220, and the Front layer covers the
    // joint. Its parent Tail4 is the last of the four segments, so changing that count means
    // changing the parent.
    Shape& c = b.tube(club, {{245, 850, 48, 60}, {180, 852, 56, 68}, {140, 852, 40, 50}},
                      Layer::Front, 0.7f, 0.9f);
    c.pattern = Pattern::Scales;
    b.pillarLeg("LegFR", "LegFL", {1170, 870}, 1185, 62, 52, 130, {55, -10});
    b.pillarLeg("LegBR", "LegBL", {780, 880}, 770, 75, 56, 135, {-55, -10});
    return b.take();
}

Species iguanodon() {
    SpeciesBuilder b(4, "Iguanodon", false, 2.2f);
    b.body(
        {{700, 700, 130, 110}, {860, 640, 175, 135}, {1030, 590, 160, 125}, {1130, 540, 110, 95}},
        Pattern::Spots, 0.5f);
    b.neck({{1110, 540, 85, 75}, {1190, 450, 70, 62}, {1240, 400, 64, 56}});
    b.head("Neck", {{1235, 390, 64, 52}, {1330, 400, 52, 42}, {1420, 430, 34, 30}}, {1282, 370}, 19,
           {1405, 410}, {{1320, 445}, {1390, 452}, {1440, 441}});
    b.jaw({{1310, 448, 18, 34}, {1420, 452, 14, 24}}, false);
    b.tail({{720, 720, 110, 95},
            {540, 760, 72, 62},
            {380, 800, 42, 36},
            {240, 830, 16, 14},
            {180, 838, 0, 0}},
           5, Pattern::Stripes);
    b.hindLeg("LegBR", "LegBL", {860, 760}, 110, {945, 920}, {880, 1080}, 110, 85, {-80, -10});
    Part& arm = b.arm("ArmR", "ArmL", {1100, 620}, {1150, 730}, {1200, 800}, 26, 95, {-30, -8});
    // A thumb spike at the arm's own depth of 95. It is not a pair, because the arm already has a
    // mirrored twin; a pair would put a second spike at -95 on this same arm.
    b.horn(arm, {1200, 790}, {1235, 745}, 10, Layer::Front, 95);
    return b.take();
}

Species triceratops() {
    SpeciesBuilder b(5, "Triceratops", false, 2.1f);
    b.body(
        {{600, 770, 150, 150}, {800, 710, 200, 180}, {1020, 710, 190, 175}, {1160, 750, 140, 130}},
        Pattern::Spots, 0.5f);
    b.neck({{1140, 750, 110, 100}, {1235, 740, 104, 92}});
    Part& head = b.head(
        "Neck",
        {{1230, 715, 112, 92}, {1360, 745, 90, 74}, {1480, 795, 56, 48}, {1542, 830, 28, 26}},
        {1345, 700}, 21, {1490, 780}, {{1370, 835}, {1450, 850}, {1540, 858}});
    // the frill: a broad shield rising from the back of the skull and leaning back over the neck
    Part& frill = b.part("Frill", "Head", {1255, 690});
    // The drawn fan reaches a half height of 112 at its upper end; flatten 0.35 turns that into
    // about 39 in the model while the skin still comes from the full drawing.
    Shape& f = b.tube(frill, {{1262, 705, 62, 95}, {1228, 600, 92, 170}, {1190, 500, 112, 205}},
                      Layer::Back, 0.3f, 0.7f);
    f.pattern = Pattern::Bands;
    f.patternSize = 0.6f;
    f.flatten = 0.35f;
    {
        // bony knobs round the rim of the shield
        auto rings = sampleTube(f.tube);
        // Collects seven points: both edges of the frill at three fractions, plus the center of
        // the end ring for the top. They come from f.tube itself, so reshaping the frill moves the
        // knobs along. This has to happen before the scaling below, which then grows them with the
        // frill.
        std::vector<P2> rim;
        for (float t : {0.6f, 0.8f, 0.92f}) {
            const Ring r =
                sliceRings(rings, 0.0f, t).back(); // a copy: the sliced list is a temporary
            rim.push_back(r.c + r.n * r.h);
            rim.push_back(r.c - r.n * r.h);
        }
        rim.push_back(rings.back().c);
        b.addDetail(frill, DetailKind::Knobs, rim, 15);
    }
    // two long brow horns pointing forward, a short nose horn and a hooked beak
    b.horn(head, {1335, 668}, {1495, 540}, 23, Layer::Front, 48, true, {30, -8});
    // With no depth and no pair this horn sits once on the midline of the snout.
    b.horn(head, {1488, 775}, {1512, 718}, 17, Layer::Front);
    // The beak is a horn pointing down and forward. Main layer makes it part of the skull's
    // outline, unlike the horns in front.
    b.horn(head, {1515, 812}, {1578, 875}, 26, Layer::Main);
    b.jaw({{1375, 850, 24, 46}, {1470, 866, 18, 32}, {1545, 872, 8, 14}}, false);
    // Frill and jaw are separate parts and must grow about the same point as the head to stay
    // attached. The brow horn tip at {1495, 540} moves to about {1533, 507}.
    for (const char* p : {"Head", "Frill", "Jaw"})
        b.scalePart(p, {1240, 760}, 1.15f);
    b.tail({{620, 790, 100, 95}, {460, 820, 60, 55}, {330, 850, 30, 28}, {240, 860, 0, 0}}, 4,
           Pattern::Bands);
    b.pillarLeg("LegFR", "LegFL", {1100, 810}, 1120, 75, 58, 115, {60, -12});
    b.pillarLeg("LegBR", "LegBL", {780, 810}, 770, 95, 62, 120, {-60, -12});
    return b.take();
}

Species parasaurolophus() {
    SpeciesBuilder b(6, "Parasaurolophus", false, 2.3f);
    b.body(
        {{700, 720, 130, 110}, {860, 660, 175, 135}, {1030, 620, 160, 125}, {1130, 580, 110, 95}},
        Pattern::Stripes, 0.5f);
    b.neck({{1110, 580, 85, 75}, {1190, 490, 66, 58}, {1240, 440, 60, 54}});
    b.head("Neck", {{1235, 430, 60, 50}, {1320, 445, 48, 40}, {1410, 470, 32, 30}}, {1277, 414}, 18,
           {1395, 452}, {{1310, 485}, {1370, 492}, {1430, 482}});
    Part& crest = b.part("Crest", "Head", {1250, 400});
    // The crest starts inside the skull and sweeps back and up with nearly constant thickness, 26
    // to 22, ending in a rounded cap. The Back layer lets the head cover its root.
    Shape& c = b.tube(crest, {{1255, 405, 26, 24}, {1150, 335, 25, 20}, {1050, 290, 22, 18}},
                      Layer::Back, 0.5f, 0.9f);
    c.pattern = Pattern::Bands;
    c.patternSize = 0.6f;
    b.jaw({{1300, 488, 16, 30}, {1410, 490, 12, 22}}, false);
    b.tail({{720, 740, 110, 95},
            {540, 760, 72, 62},
            {380, 770, 42, 36},
            {240, 770, 16, 14},
            {180, 768, 0, 0}},
           5, Pattern::Bands);
    b.hindLeg("LegBR", "LegBL", {860, 780}, 110, {945, 930}, {880, 1080}, 110, 85, {-80, -10});
    b.arm("ArmR", "ArmL", {1100, 650}, {1150, 760}, {1195, 830}, 26, 95, {-30, -8});
    return b.take();
}

Species pachycephalosaurus() {
    SpeciesBuilder b(7, "Pachycephalosaurus", false, 1.7f);
    b.body({{720, 680, 120, 100}, {860, 640, 160, 125}, {1000, 610, 140, 110}, {1090, 570, 95, 85}},
           Pattern::Spots, 0.5f);
    b.neck({{1070, 570, 70, 62}, {1140, 500, 62, 56}, {1180, 470, 60, 54}});
    b.head("Neck", {{1180, 460, 62, 56}, {1260, 470, 50, 46}, {1322, 495, 32, 30}}, {1246, 478}, 16,
           {1310, 484}, {{1250, 510}, {1300, 515}, {1338, 505}});
    Part& dome = b.part("Dome", "Head", {1200, 420});
    // The dome lies in front of the skull and its lower edge is near y 460. The eye given to
    // head() is at y 478 to stay clear of it, so lowering the dome means moving the eye.
    b.tube(dome, {{1150, 425, 52, 58}, {1215, 398, 62, 62}, {1268, 422, 38, 44}}, Layer::Front,
           0.9f, 0.9f);
    b.addDetail(dome, DetailKind::Knobs, {{1128, 468}, {1158, 478}, {1190, 482}, {1105, 440}}, 11);
    b.jaw({{1240, 512, 14, 30}, {1320, 512, 10, 22}}, false);
    b.tail({{740, 700, 100, 85},
            {580, 700, 62, 54},
            {430, 690, 36, 32},
            {300, 680, 14, 12},
            {250, 678, 0, 0}},
           5, Pattern::Bands);
    b.hindLeg("LegBR", "LegBL", {870, 730}, 100, {945, 890}, {880, 1075}, 100, 75, {-72, -10});
    b.arm("ArmR", "ArmL", {1060, 630}, {1090, 700}, {1140, 720}, 18, 80, {-25, -6});
    return b.take();
}

Species apatosaurus() {
    SpeciesBuilder b(8, "Apatosaurus", false, 2.9f);
    b.body(
        {{620, 760, 150, 140}, {820, 700, 205, 175}, {1040, 700, 195, 170}, {1200, 720, 140, 130}},
        Pattern::Stripes, 0.5f);
    b.neck({{1180, 690, 120, 110}, {1320, 580, 95, 85}, {1430, 470, 75, 68}, {1500, 410, 62, 58}},
           Pattern::Spots);
    b.head("Neck", {{1490, 395, 56, 48}, {1570, 400, 46, 40}, {1640, 420, 30, 28}}, {1538, 380}, 18,
           {1628, 405}, {{1550, 432}, {1610, 440}, {1655, 432}});
    b.jaw({{1540, 436, 16, 28}, {1640, 440, 12, 20}}, false);
    b.tail({{640, 770, 105, 100},
            {470, 800, 70, 62},
            {320, 840, 42, 36},
            {200, 860, 20, 16},
            {140, 866, 0, 0}},
           5, Pattern::Spots);
    b.pillarLeg("LegFR", "LegFL", {1140, 790}, 1150, 85, 64, 105, {70, -14});
    b.pillarLeg("LegBR", "LegBL", {770, 810}, 760, 100, 66, 110, {-70, -14});
    return b.take();
}

Species seismosaurus() {
    // The height is measured to the head, near y 426, so about 739 px stand for 2.9 units. The
    // length of roughly 1670 px from tail tip to snout then comes to some 6.6 units.
    SpeciesBuilder b(9, "Seismosaurus", false, 2.9f);
    b.body(
        {{700, 760, 140, 130}, {850, 710, 185, 160}, {1030, 710, 175, 155}, {1160, 740, 125, 120}},
        Pattern::Bands, 0.5f);
    b.neck({{1140, 720, 100, 90},
            {1300, 640, 70, 64},
            {1450, 560, 52, 48},
            {1580, 500, 44, 40},
            {1650, 480, 40, 38}},
           Pattern::Stripes);
    b.head("Neck", {{1645, 470, 44, 38}, {1710, 475, 36, 30}, {1772, 492, 22, 20}}, {1678, 457}, 16,
           {1758, 480}, {{1690, 500}, {1740, 505}, {1782, 500}});
    b.jaw({{1690, 503, 12, 22}, {1770, 505, 9, 16}}, false);
    // Six segments, one more than the other long tails in these tables, so that the longer whip
    // still bends smoothly.
    b.tail({{720, 770, 100, 95},
            {560, 780, 64, 58},
            {400, 790, 40, 36},
            {260, 800, 22, 20},
            {160, 805, 8, 6},
            {120, 806, 0, 0}},
           6, Pattern::Stripes);
    b.pillarLeg("LegFR", "LegFL", {1120, 800}, 1130, 72, 58, 100, {65, -12});
    b.pillarLeg("LegBR", "LegBL", {800, 810}, 790, 85, 60, 105, {-65, -12});
    return b.take();
}

} // namespace

// Position in this list and the index passed to each SpeciesBuilder must agree, 0 to 9, since
// species are looked up in index order.
void addPlantEaters(std::vector<Species>& out) {
    out.push_back(brachiosaurus());
    out.push_back(stegosaurus());
    out.push_back(gallimimus());
    out.push_back(ankylosaurus());
    out.push_back(iguanodon());
    out.push_back(triceratops());
    out.push_back(parasaurolophus());
    out.push_back(pachycephalosaurus());
    out.push_back(apatosaurus());
    out.push_back(seismosaurus());
}

} // namespace bv::art
