#pragma once
// Collects the still and animated Grhs of the data set, packs the still frames into bitmap sheets and
// writes Grh.dat, Grh.ini and the sheets.
#include <QImage>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace veyra::assets {

struct StillGrh {
    int File = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
};

struct AnimGrh {
    std::vector<int> Frames;
    int Speed = 1;
};

// One bitmap sheet: frames placed on shelves left to right, top to bottom, in the order they are added.
class Sheet {
public:
    explicit Sheet(int width = 1024) : width_(width) {}
    // Places the image and answers its top-left corner in the sheet.
    std::pair<int, int> Place(const QImage& image);
    // The finished sheet; the free parts are black, which the client treats as transparent.
    QImage Compose() const;

private:
    struct Item {
        QImage image;
        int x, y;
    };
    int width_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    std::vector<Item> items_;
};

class GrhIndex {
public:
    // A still Grh: the image goes onto sheet "file".
    void AddStill(int number, int file, const QImage& image);
    // An animation of still Grhs that were added before.
    void AddAnim(int number, std::vector<int> frames, int speed);
    void SetSheetWidth(int file, int width);

    bool Has(int number) const { return stills_.count(number) != 0 || anims_.count(number) != 0; }
    int LastGrh() const;
    int LastFile() const;

    // Grh.dat: a 10-byte header, every still Grh, then every animation (so that each animation's first
    // frame is defined before it), then the terminating 0.
    std::string DatBytes() const;
    // The finished sheet of one file number.
    QImage SheetImage(int file) const;

private:
    std::map<int, StillGrh> stills_;
    std::map<int, AnimGrh> anims_;
    std::map<int, Sheet> sheets_;
};

// A 24-bit Windows BMP of the image.
std::string BmpBytes(const QImage& image);

} // namespace veyra::assets
