// Printing and export of the garnet plot (the engine's garnet.prf): each format read back by a
// reader of its own (Qt's image loader for the bitmaps, Python's XML parser for the SVG, the CGM
// element stream and the DXF group codes parsed here, ghostscript and ezdxf when installed),
// each carrying the signature line; blank and unwritable names refused with nothing left.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_hardcopy.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"
#include "support/winkit_pictures.h"
#include "tvsk_main.h"
#include "winkit/winkit.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace tv = tervisk;

std::string Bytes_Of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Garnet_Export : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", fs::current_path().string().c_str(), 1);
        unsetenv("MARLINDE");
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            boxes_.push_back(b.text);
            return winkit::Result_Yes_Or_OK;
        });
        const fs::path job = fs::path(EXAMPLES_DIR) / "garnet";
        fs::copy_file(job / "garnet.zid", "garnet.zid");
        fs::copy_file(job / "garnet.raw", "garnet.raw");
        engine::Run_File_Names(0) = "garnet";
        engine::Engine_Error = false;
        engine::Run_Job(0);
        quarnel::runtime::Close_All_Units();
        tv::Start_Workbench({"garnet.prf", "1000", "700"});
        boxes_.clear();
    }
    void TearDown() override {
        winkit::Set_Dialog_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
        winkit::Close_Main_Window();
        winkit::Set_Message_Box_Responder(nullptr);
    }
    console_test::Console_Capture console_;
    console_test::Scratch_Directory scratch_;
    std::vector<std::string> boxes_;
};

// The CGM elements: class, element and parameters of each.
struct Cgm_Element {
    int cls, id;
    std::string p;
};
std::vector<Cgm_Element> Parse_Cgm(const std::string& b) {
    std::vector<Cgm_Element> out;
    std::size_t at = 0;
    auto word = [&](std::size_t k) {
        return (static_cast<unsigned char>(b[k]) << 8) | static_cast<unsigned char>(b[k + 1]);
    };
    while (at + 2 <= b.size()) {
        const int h = word(at);
        at += 2;
        std::size_t n = static_cast<std::size_t>(h & 31);
        if (n == 31) {
            n = static_cast<std::size_t>(word(at) & 0x7fff);
            at += 2;
        }
        if (at + n > b.size()) return {};
        out.push_back({h >> 12, (h >> 5) & 127, b.substr(at, n)});
        at += n + (n % 2);
    }
    return out;
}

TEST_F(Garnet_Export, EveryFormatCarriesTheSignature) {
    const std::string signature = tv::Signature_Text();
    EXPECT_EQ(signature, "Tervisk-2006 Version: 0.50");
    std::string message;
    // Bitmaps: the image loader reads them at the picture's size, the signature in blue.
    for (const char* name : {"garnet.png", "garnet.bmp"}) {
        ASSERT_TRUE(tv::Write_Graph_File(3, name, message)) << message;
        QImage image;
        ASSERT_TRUE(image.load(name)) << name;
        const QImage& plot = winkit_test::Picture_Of(*tv::Graph().Graph_Bitmap);
        EXPECT_EQ(image.size(), plot.size());
        int blue = 0;
        for (int y = image.height() * 95 / 100; y < image.height(); ++y)
            for (int x = image.width() * 60 / 100; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                blue += c.blue() > 150 && c.red() < 100 && c.green() < 100;
            }
        EXPECT_GT(blue, 20) << name;
    }
    // PostScript: one page of vector paths (no picture of pixels) and the signature as text;
    // ghostscript draws it when installed.
    ASSERT_TRUE(tv::Write_Graph_File(1, "garnet.ps", message)) << message;
    const std::string ps = Bytes_Of("garnet.ps");
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_NE(ps.find("(" + signature + ") dup stringwidth"), std::string::npos);
    EXPECT_NE(ps.find(" lineto\n"), std::string::npos);
    EXPECT_EQ(ps.find("colorimage"), std::string::npos);
    EXPECT_NE(ps.find("showpage\n%%EOF"), std::string::npos);
    if (std::system("command -v gs > /dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=png16m "
                              "-sOutputFile=gs.png garnet.ps"),
                  0);
        QImage page;
        EXPECT_TRUE(page.load("gs.png"));
    }
    // SVG, read by Python's XML parser: a path for every curve drawn as a line, holding all its
    // points, markers as paths, the signature a text element, and no embedded picture.
    ASSERT_TRUE(tv::Write_Graph_File(2, "garnet.svg", message)) << message;
    {
        std::ofstream script("read_svg.py");
        script << "import re, sys, xml.etree.ElementTree as ET\n"
                  "root = ET.parse(sys.argv[1]).getroot()\n"
                  "ns = '{http://www.w3.org/2000/svg}'\n"
                  "with open(sys.argv[2], 'w') as out:\n"
                  "    print(len(root.findall('.//' + ns + 'image')), file=out)\n"
                  "    for p in root.iter(ns + 'path'):\n"
                  "        d = p.get('d')\n"
                  "        print(p.get('stroke'), len(re.findall('[ML]', d)), file=out)\n"
                  "    for t in root.iter(ns + 'text'):\n"
                  "        print('text', t.text, file=out)\n";
    }
    ASSERT_EQ(winkit::Start_Process("/usr/bin/python3", {"read_svg.py", "garnet.svg", "svg.txt"},
                                    winkit::Process_Mode::Hidden_Wait),
              0);
    std::ifstream read("svg.txt");
    int images = -1;
    read >> images;
    EXPECT_EQ(images, 0);
    std::map<std::string, std::vector<std::size_t>> paths;  // points of each path by colour
    std::vector<std::string> texts;
    for (std::string word; read >> word;) {
        if (word == "text") {
            std::string rest;
            std::getline(read, rest);
            texts.push_back(rest.substr(1));
            continue;
        }
        std::size_t points = 0;
        read >> points;
        paths[word].push_back(points);
    }
    const auto& record = tv::Graph().Graph_Bitmap->Plot_Record();
    std::size_t lines = 0;
    for (const auto& c : record.curves) {
        if (c.markers || c.x.size() < 2 || c.style < 0) continue;
        ++lines;
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.colour & 255, (c.colour >> 8) & 255,
                      (c.colour >> 16) & 255);
        const auto& counts = paths[colour];
        EXPECT_NE(std::find(counts.begin(), counts.end(), c.x.size()), counts.end())
            << "a curve of " << c.x.size() << " points in " << colour;
    }
    EXPECT_GE(lines, 2u);  // the calculated and the difference curves at least
    EXPECT_NE(std::find(texts.begin(), texts.end(), signature), texts.end());
    // CGM: the element stream from BEGIN to END METAFILE, the curves as polylines, the
    // signature as the last text.
    ASSERT_TRUE(tv::Write_Graph_File(5, "garnet.cgm", message)) << message;
    const auto cgm = Parse_Cgm(Bytes_Of("garnet.cgm"));
    ASSERT_GE(cgm.size(), 6u);
    EXPECT_EQ(cgm.front().cls, 0);
    EXPECT_EQ(cgm.front().id, 1);
    EXPECT_EQ(cgm.back().cls, 0);
    EXPECT_EQ(cgm.back().id, 2);
    std::size_t polyline_points = 0;
    std::string last_text;
    for (const auto& el : cgm) {
        if (el.cls == 4 && el.id == 1) polyline_points += el.p.size() / 4;
        if (el.cls == 4 && el.id == 4) last_text = el.p.substr(7, static_cast<unsigned char>(el.p[6]));
    }
    const auto& p1 = tv::Store().Profiles[1];
    EXPECT_GE(polyline_points, static_cast<std::size_t>(p1.npts));  // the observed curve at least
    EXPECT_EQ(last_text, signature);
    // DXF: entities with the signature's TEXT; ezdxf reads it when installed.
    ASSERT_TRUE(tv::Write_Graph_File(4, "garnet.dxf", message)) << message;
    const std::string dxf = Bytes_Of("garnet.dxf");
    EXPECT_NE(dxf.find("0\nTEXT\n"), std::string::npos);
    EXPECT_NE(dxf.find("\n1\n" + signature + "\n"), std::string::npos);
    EXPECT_EQ(dxf.substr(dxf.size() - 13), "ENDSEC\n0\nEOF\n");
    if (std::system("/usr/bin/python3 -c 'import ezdxf' > /dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile('garnet.dxf'); "
                              "sys.exit(0 if any(e.dxf.text.startswith('Tervisk') for e in "
                              "d.modelspace().query('TEXT')) else 1)\""),
                  0);
    }
    for (const char* f : {"garnet.png.part", "garnet.ps.part", "garnet.dxf.part"})
        EXPECT_FALSE(fs::exists(f)) << f;
}

TEST_F(Garnet_Export, PrintAndExportThroughTheirDialogs) {
    // Printing goes through the print dialog, here into the PDF file it names; no file is
    // written without it.
    winkit::Set_Form_Responder([](winkit::Dialog_Resource& d) {
        if (d.number != winkit::Print_Dialog_Number) return false;
        winkit::Find_Control(d, winkit::Print_PDF_File_Field)->value = "garnet plot.pdf";
        winkit::Dialog_Control* to = winkit::Find_Control(d, winkit::Print_Destination_Field);
        to->number = static_cast<int>(to->items.size());  // "PDF file", the last entry
        return true;
    });
    tv::ihand_winroot(40122);
    winkit::Set_Form_Responder(nullptr);
    EXPECT_TRUE(fs::exists("garnet plot.pdf"));
    EXPECT_EQ(Bytes_Of("garnet plot.pdf").substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists("filename.ps"));
    EXPECT_TRUE(boxes_.empty());
    // Export: the Windows-metafile button is off here; "Cancel" still goes on with the format
    // selected; the name the file dialog returns is written.
    std::string returned;
    winkit::Set_Dialog_Responder([](int number) {
        if (number != 122) return;
        EXPECT_FALSE(winkit::Dlg_Enabled(1285));
        winkit::Dlg_Put_Check(1024, true);
        winkit::Dlg_Press_Button(2);
    });
    // The file written is the name typed, so the dialog's own question before an existing file
    // is the one question, of the file written.
    int asked_by_dialog = 0;
    winkit::Set_Save_Dialog_Responder([&](const winkit::File_Dialog& d) -> std::optional<std::string> {
        EXPECT_EQ(d.title, "Exporting Graphics");
        EXPECT_TRUE(winkit::Save_Dialog_Confirms_Replace());
        std::error_code ec;
        if (fs::exists(returned, ec)) ++asked_by_dialog;
        if (returned == "cancel") return std::nullopt;
        return returned;
    });
    returned = "chosen.cgm";
    tv::ihand_winroot(40044);
    ASSERT_TRUE(fs::exists("chosen.cgm"));
    EXPECT_EQ(Parse_Cgm(Bytes_Of("chosen.cgm")).front().id, 1);
    EXPECT_EQ(asked_by_dialog, 0);
    // Over the file now there: the dialog's question, and none of the window's after it.
    tv::ihand_winroot(40044);
    EXPECT_EQ(asked_by_dialog, 1);
    EXPECT_TRUE(boxes_.empty());
    // A blank name: "Incorrect Filename", nothing written; an unwritable one: its message.
    returned = "  ";
    tv::ihand_winroot(40044);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Incorrect Filename"), std::string::npos);
    returned = "no/such/dir/x.cgm";
    tv::ihand_winroot(40044);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].find("Cannot write the file no/such/dir/x.cgm"), std::string::npos);
    EXPECT_FALSE(fs::exists("no/such/dir/x.cgm.part"));
    returned = "cancel";
    tv::ihand_winroot(40044);
    EXPECT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(tv::Graph().Graph_Mode, "single");
}

}  // namespace
