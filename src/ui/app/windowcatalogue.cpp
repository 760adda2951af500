// The window classes the main menu and the navigation page can open, by class name.
// A class that is not listed opens nothing when chosen.
#include "windowregistry.h"

#include "admin/tform_databak.h"
#include "admin/tform_databak2.h"
#include "admin/tfrm_mmsg.h"
#include "admin/tfrm_xtcs.h"
#include "admin/tfrmczygl.h"
#include "admin/tfrmlog.h"
#include "delivery/tfrm_hdsm.h"
#include "delivery/tfrm_shdlb.h"
#include "delivery/tfrmcustomerout.h"
#include "delivery/tfrmplcl.h"
#include "delivery/tfrmquerycustomerout.h"
#include "masterdata/tfrmbaseproduct.h"
#include "masterdata/tbmszform.h"
#include "masterdata/tfrmbasearea.h"
#include "masterdata/tfrmbasecompanyinfo.h"
#include "masterdata/tfrmbasecustomer.h"
#include "masterdata/tfrmbaseproducttype.h"
#include "masterdata/tfrmbaseunits.h"
#include "masterdata/tfrmfkfs.h"
#include "masterdata/tfrmshch.h"
#include "masterdata/tfrmwlgs.h"
#include "masterdata/tkhbjform.h"
#include "reports/tfrm_printdesgin.h"
#include "reports/tfrm_printselect.h"
#include "reports/tfhmxform.h"
#include "reports/tfrmdzd.h"
#include "reports/tfrmhzbb_cpmc.h"
#include "reports/tfrmhzbb_khmc.h"
#include "reports/tfrmhzbb_ndtjcpmc.h"
#include "reports/tfrmhzbb_ndtjkhmc.h"
#include "reports/tfrmhzbb_ndtjywymc.h"
#include "reports/tfrmhzbb_shchmc.h"
#include "reports/tfrmhzbb_ywymc.h"
#include "reports/tfrmyjd.h"
#include "taboutbox.h"
#include "tfrmsupport.h"

namespace shd {

namespace {
// Wraps a window class's constructor in a Factory; W must be constructible from a QWidget* owner,
// and it gets whatever owner the registry's caller passes.
template<typename W>
WindowRegistry::Factory make()
{
    // The lambda captures nothing, so each factory holds no state and every call makes a new
    // instance.
    return [](QWidget *owner) -> QWidget * { return new W(owner); };
}
} // namespace

// Runs once, called from factories() on first use. It reaches the map through factories() again,
// which does not catalogue twice because the flag is set before this call.
void WindowRegistry::registerCatalogue()
{
    using namespace Qt::StringLiterals;
    // f is the registry's one static map. registerFactory goes through factories(), which
    // catalogues first, so a later registerFactory for any name here replaces the catalogue's
    // entry.
    auto &f = factories();

    // Application shell and administration.
    f.insert(u"Tfrm_mmsg"_s, make<Tfrm_mmsg>());
    // Keys are the class names the menu and navigation page ask for; the window name comes from
    // windowName, so this one is found by existForm as "AboutBox".
    f.insert(u"TAboutBox"_s, make<TAboutBox>());
    f.insert(u"TfrmSupport"_s, make<TfrmSupport>());
    // These two keys give separate window names, and existForm compares whole names, so an open
    // window of one is never brought forward for the other.
    f.insert(u"TForm_DataBak"_s, make<TForm_DataBak>());
    f.insert(u"TForm_DataBak2"_s, make<TForm_DataBak2>());
    f.insert(u"Tfrmczygl"_s, make<Tfrmczygl>());
    f.insert(u"Tfrmlog"_s, make<Tfrmlog>());
    f.insert(u"Tfrm_XTCS"_s, make<Tfrm_XTCS>());                   // 40110

    // Master data. Add each window here as it is built, e.g.
    f.insert(u"TfrmBaseProductType"_s, make<TfrmBaseProductType>());
    // QHash compares keys exactly and case-sensitively, unlike existForm's window-name match, so a
    // differently cased class name finds no factory.
    f.insert(u"TfrmBaseProduct"_s, make<TfrmBaseProduct>());
    f.insert(u"TfrmBaseUnits"_s, make<TfrmBaseUnits>());           // 30160
    f.insert(u"Tbmszform"_s, make<Tbmszform>());                   // 30150
    f.insert(u"Tfrmshch"_s, make<Tfrmshch>());                     // 30190
    f.insert(u"Tfrmwlgs"_s, make<Tfrmwlgs>());                     // 30200
    f.insert(u"Tfrmfkfs"_s, make<Tfrmfkfs>());                     // 30210
    f.insert(u"TfrmBaseArea"_s, make<TfrmBaseArea>());             // 30130
    f.insert(u"TfrmBaseCustomer"_s, make<TfrmBaseCustomer>());     // 30140
    f.insert(u"TfrmBaseCompanyInfo"_s, make<TfrmBaseCompanyInfo>()); // 30170
    f.insert(u"Tkhbjform"_s, make<Tkhbjform>());                   // 30180

    // Delivery notes and reports.
    f.insert(u"TfrmCustomerOut"_s, make<TfrmCustomerOut>());           // 10110
    f.insert(u"TfrmQueryCustomerOut"_s, make<TfrmQueryCustomerOut>());
    f.insert(u"TfrmPLCL"_s, make<TfrmPLCL>());                        // the editor's 批量处理
    f.insert(u"Tfrm_hdsm"_s, make<Tfrm_hdsm>());                      // 10130
    f.insert(u"Tfrm_shdlb"_s, make<Tfrm_shdlb>());                     // 10120
    // Delivery-note templates; the editor's print menu opens them with its own note.
    f.insert(u"Tfrm_printselect"_s, make<Tfrm_printselect>());
    // The key keeps the class's own spelling; callers must ask for it exactly as written.
    f.insert(u"Tfrm_printDesgin"_s, make<Tfrm_printDesgin>());
    f.insert(u"Tfhmxform"_s, make<Tfhmxform>());                   // 20110
    f.insert(u"Tfrmdzd"_s, make<Tfrmdzd>());                       // 20120
    f.insert(u"Tfrmyjd"_s, make<Tfrmyjd>());                       // 20130
    f.insert(u"Tfrmhzbb_cpmc"_s, make<Tfrmhzbb_cpmc>());           // 20140
    f.insert(u"Tfrmhzbb_khmc"_s, make<Tfrmhzbb_khmc>());           // 20150
    f.insert(u"Tfrmhzbb_ywymc"_s, make<Tfrmhzbb_ywymc>());         // 20160
    f.insert(u"Tfrmhzbb_shchmc"_s, make<Tfrmhzbb_shchmc>());       // 20170
    f.insert(u"Tfrmhzbb_ndtjcpmc"_s, make<Tfrmhzbb_ndtjcpmc>());   // 20180
    f.insert(u"Tfrmhzbb_ndtjkhmc"_s, make<Tfrmhzbb_ndtjkhmc>());   // 20190
    // A class inserted neither here nor by registerFactory makes create() answer null, so the
    // opening methods answer null or -1 for it.
    f.insert(u"Tfrmhzbb_ndtjywymc"_s, make<Tfrmhzbb_ndtjywymc>()); // 20200
}

} // namespace shd
