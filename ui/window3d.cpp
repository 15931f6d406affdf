/*
 * Connects the 3D window's GTK widgets to its controller, and lays out its canvas and right panel
 * from the window size. Every gadget and canvas signal becomes a controller call passed through
 * run(). run() drops the call while showValues() is writing project values into the gadgets, or
 * while session_.window3d is unset. apply() hands changes to the controller, then refreshes the
 * gadgets, layer list, title, cursor and note. The canvas only queues redraws, and drawCanvas
 * pulls the finished frame from the controller into a Cairo surface.
 */
#include "ui/window3d.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "ui/image_surface.h"

namespace {

// The layout's smallest height.
constexpr int kLeastHeight = 560;

Modifiers modifiersOf(guint state) {
  // Alt counts any of Mod1, Super or Meta, so each of those keys reaches the controller as the
  // same alt flag.
  return {.shift = (state & GDK_SHIFT_MASK) != 0,
          .ctrl = (state & GDK_CONTROL_MASK) != 0,
          .alt = (state & (GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_META_MASK)) != 0};
}

Key keyOf(guint keyval) {
  // The key is lower-cased first, so Shift+Z and z both give Key::z. Every key not listed gives
  // Key::other.
  switch (gdk_keyval_to_lower(keyval)) {
    case GDK_KEY_space: return Key::space;
    case GDK_KEY_z: return Key::z;
    case GDK_KEY_y: return Key::y;
    case GDK_KEY_s: return Key::s;
    default: return Key::other;
  }
}

const char* cursorName(CanvasCursor cursor) {
  switch (cursor) {
    case CanvasCursor::hand: return "pointer";
    case CanvasCursor::move: return "move";
    case CanvasCursor::standard: break;
  }
  // Reached for CanvasCursor::standard and for any value the switch does not list.
  return "default";
}

Glib::RefPtr<Gdk::Pixbuf> pixbufOf(const Image& image) {
  // The pixbuf has three 8-bit RGB channels and no alpha. Colours are split with redOf, greenOf
  // and blueOf.
  const auto pixbuf = Gdk::Pixbuf::create(Gdk::COLORSPACE_RGB, false, 8, image.width, image.height);
  guint8* pixels = pixbuf->get_pixels();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Rows may be padded, so the address uses the pixbuf's rowstride, not width times 3. For
      // example, pixel (2, 1) starts at rowstride + 6.
      guint8* p = pixels + y * pixbuf->get_rowstride() + x * 3;
      const uint32_t c = image.at(x, y);
      p[0] = static_cast<guint8>(redOf(c));
      p[1] = static_cast<guint8>(greenOf(c));
      p[2] = static_cast<guint8>(blueOf(c));
    }
  return pixbuf;
}

// Set from the project only when it differs, so that no signal reports it as a change.
void showValue(NumberField& field, int value) { field.setValue(value); }
void showValue(Gtk::ComboBox& combo, int row) {
  // set_active is called only when the row differs, and the toggle below follows the same rule.
  // Writing an unchanged value would emit no signal, so nothing reaches run().
  if (combo.get_active_row_number() != row) combo.set_active(row);
}
void showValue(Gtk::ToggleButton& toggle, bool on) {
  if (toggle.get_active() != on) toggle.set_active(on);
}

}  // namespace

// ---- Layout --------------------------------------------------------------------------------

void Window3DArea::on_size_allocate(Gtk::Allocation& allocation) {
  // The base class is allocated first. Each placed child then gets the layout rectangle its
  // pointer-to-member picks, shifted by this area's origin. For a rect with x = 10 in an area at
  // (0, 40), the child lands at x 10 and y 40 + r.y.
  Gtk::Fixed::on_size_allocate(allocation);
  const Window3DLayout layout = window3dLayout(allocation.get_width(), allocation.get_height());
  for (const auto& [widget, rect] : placements_) {
    const Rect& r = layout.*rect;
    Gtk::Allocation a(allocation.get_x() + r.x, allocation.get_y() + r.y, r.width, r.height);
    widget->size_allocate(a);
  }
}

void Window3DArea::get_preferred_height_vfunc(int& minimum, int& natural) const {
  Gtk::Fixed::get_preferred_height_vfunc(minimum, natural);
  // The minimum is raised to at least kLeastHeight, and natural is then raised to match it, so
  // natural never falls below minimum.
  minimum = std::max(minimum, kLeastHeight);
  natural = std::max(natural, minimum);
}

// ---- Wiring --------------------------------------------------------------------------------

void Window3D::buildCanvas() {
  // Focusable so that key press and release reach the canvas; the enter handler grabs focus as
  // soon as the pointer arrives.
  canvas_.set_can_focus(true);
  canvas_.add_events(Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
                     Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::ENTER_NOTIFY_MASK |
                     Gdk::LEAVE_NOTIFY_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK |
                     Gdk::FOCUS_CHANGE_MASK);
  canvas_.signal_draw().connect(sigc::mem_fun(*this, &Window3D::drawCanvas));
  canvas_.signal_size_allocate().connect([this](Gtk::Allocation& a) {
    // The controller is resized only while session_.window3d is set; otherwise the allocation is
    // ignored.
    if (!session_.window3d) return;
    controller_.resize(a.get_width(), a.get_height());
    canvas_.queue_draw();
  });
  canvas_.signal_enter_notify_event().connect([this](GdkEventCrossing* e) {
    canvas_.grab_focus();
    // floor, not truncation, so a fractional coordinate such as -0.5 becomes -1 rather than 0.
    const int x = static_cast<int>(std::floor(e->x)), y = static_cast<int>(std::floor(e->y));
    run([&] { controller_.mouseEnter(x, y); });
    // Returning false lets other handlers still see the crossing event.
    return false;
  });
  canvas_.signal_leave_notify_event().connect([this](GdkEventCrossing*) {
    run([this] { controller_.mouseLeave(); });
    return false;
  });
  canvas_.signal_focus_out_event().connect([this](GdkEventFocus*) {
    run([this] { controller_.focusLost(); });
    return false;
  });
  canvas_.signal_key_press_event().connect([this](GdkEventKey* e) { return canvasKey(e, true); });
  canvas_.signal_key_release_event().connect([this](GdkEventKey* e) { return canvasKey(e, false); });
  canvas_.signal_button_press_event().connect(sigc::mem_fun(*this, &Window3D::canvasButton));
  canvas_.signal_button_release_event().connect(sigc::mem_fun(*this, &Window3D::canvasButton));
  canvas_.signal_motion_notify_event().connect(sigc::mem_fun(*this, &Window3D::canvasMotion));
  canvas_.signal_scroll_event().connect(sigc::mem_fun(*this, &Window3D::canvasScroll));
}

void Window3D::connectGadgets() {
  Window3DController& c = controller_;
  viewMode_.signal_changed().connect([this, &c] {
    // get_active_row_number gives -1 when no row is active, and max maps that to the first
    // ViewMode.
    run([&] { c.setViewMode(static_cast<ViewMode>(std::max(viewMode_.get_active_row_number(), 0))); });
  });
  newTexture_.signal_clicked().connect([this, &c] { run([&] { c.newTexture(); }); });
  importTexture_.signal_clicked().connect([this, &c] { run([&] { c.importTexture(); }); });
  exportTexture_.signal_clicked().connect([this, &c] { run([&] { c.exportTexture(); }); });
  edges_.signal_toggled().connect([this, &c] { run([&] { c.setEdges(edges_.get_active()); }); });
  resetView_.signal_clicked().connect([this, &c] { run([&] { c.resetView(); }); });
  tool_.signal_changed().connect([this, &c] {
    run([&] { c.setTool(static_cast<Tool>(std::max(tool_.get_active_row_number(), 0))); });
  });
  brushColour_.onClick = [this, &c] { run([&] { c.chooseBrushColour(); }); };
  // All three brush fields share one handler, which always sends size, opacity and hardness
  // together.
  for (NumberField* f : {&size_, &opacity_, &hardness_}) f->onChange = [this] { brushSpinChanged(); };
  tip_.signal_changed().connect([this, &c] { run([&] { c.setBrushTip(tip_.get_active_row_number()); }); });
  paintWith_.signal_changed().connect([this, &c] {
    run([&] { c.setPaintSource(static_cast<PaintSource>(std::max(paintWith_.get_active_row_number(), 0))); });
  });
  tile_.onChange = [this, &c] { run([&] { c.setPatternTile(tile_.value()); }); };
  rotate_.signal_changed().connect([this, &c] { run([&] { c.setPatternRotate(rotate_.get_active_row_number()); }); });
  tint_.signal_toggled().connect([this, &c] { run([&] { c.setPatternTint(tint_.get_active()); }); });
  mapping_.signal_changed().connect([this, &c] { run([&] { c.setPatternMapping(mapping_.get_active_row_number()); }); });
  layerNew_.signal_clicked().connect([this, &c] { run([&] { c.newLayer(); }); });
  layerRename_.signal_clicked().connect([this, &c] { run([&] { c.renameLayer(); }); });
  layerDelete_.signal_clicked().connect([this, &c] { run([&] { c.deleteLayer(); }); });
  layerColour_.signal_clicked().connect([this, &c] { run([&] { c.chooseLayerColour(); }); });
  layerLock_.signal_clicked().connect([this, &c] { run([&] { c.toggleLayerLock(); }); });
  onlyLayer_.signal_toggled().connect([this, &c] { run([&] { c.setOnlyLayer(onlyLayer_.get_active()); }); });
  loadPattern_.signal_clicked().connect([this, &c] { run([&] { c.loadPattern(); }); });
  stencilLoad_.signal_clicked().connect([this, &c] { run([&] { c.loadStencil(); }); });
  stencilRemove_.signal_clicked().connect([this, &c] { run([&] { c.removeStencil(); }); });
  stencilCenter_.signal_clicked().connect([this, &c] { run([&] { c.centerStencil(); }); });
  stencilOpacity_.onChange = [this, &c] { run([&] { c.setStencilOpacity(stencilOpacity_.value()); }); };
  showStencil_.signal_toggled().connect([this, &c] { run([&] { c.setStencilShow(showStencil_.get_active()); }); });
  // Both offset fields share one handler, which always sends X and Y as a pair.
  for (NumberField* f : {&offsetX_, &offsetY_}) f->onChange = [this] { offsetSpinChanged(); };
  offsetReset_.signal_clicked().connect([this, &c] { run([&] { c.resetPatternOffset(); }); });
}

void Window3D::brushSpinChanged() {
  run([this] {
    // A change to one field resends the other two at their current values.
    controller_.setBrush(size_.value(), opacity_.value(), hardness_.value());
  });
}

void Window3D::offsetSpinChanged() {
  run([this] { controller_.setPatternOffset(offsetX_.value(), offsetY_.value()); });
}

// ---- Showing -------------------------------------------------------------------------------

void Window3D::open() {
  // The window is resized only when hidden, so a window already on screen keeps whatever size it
  // has. present() shows or raises it in both cases.
  if (!get_visible()) resize(kOpenWidth, kOpenHeight);  // a closed window opens anew
  present();
}

void Window3D::run(const std::function<void()>& command) {
  // Commands are dropped while showing_ is set, because gadget signals fired by showValues() would
  // otherwise echo project values back as new commands.
  if (!showing_ && session_.window3d) run_(command);
}

void Window3D::apply(const Changes& changes) {
  // The controller takes the changes even when session_.window3d is unset; only the widget refresh
  // below depends on it.
  controller_.apply(changes);
  if (!session_.window3d) return;
  showValues();
  // A redraw is queued only when the controller reports a pending frame. The frame itself is
  // fetched later, in drawCanvas.
  if (controller_.framePending()) canvas_.queue_draw();
}

void Window3D::showValues() {
  // Set for the whole run of gadget writes, so any changed signal they emit goes through run() and
  // is dropped.
  showing_ = true;
  const Document& d = session_.document;
  const ViewState& v = d.view;
  showValue(viewMode_, static_cast<int>(v.viewMode));
  showValue(edges_, v.edges);
  showValue(tool_, static_cast<int>(v.tool));
  brushColour_.show(v.brushColor);
  showValue(size_, v.brushSize);
  showValue(opacity_, v.opacity);
  showValue(hardness_, v.hardness);
  showValue(tip_, static_cast<int>(v.brushTip));
  // A gadget is usable only if painting is enabled and the current tool uses it, so disabling
  // painting greys these out whatever the tool.
  const ToolGadgets usable = toolGadgets(v.tool);
  size_.set_sensitive(paintingEnabled_ && usable.size);
  hardness_.set_sensitive(paintingEnabled_ && usable.hardness);
  tip_.set_sensitive(paintingEnabled_ && usable.tip);
  showValue(paintWith_, static_cast<int>(v.paintSource));
  // Rounds by adding 0.5 and truncating, so 0.256 becomes 26.
  showValue(tile_, static_cast<int>(d.pattern.tile * 100 + 0.5));
  showValue(rotate_, static_cast<int>(d.pattern.rotate));
  showValue(tint_, d.pattern.tint);
  showValue(mapping_, static_cast<int>(d.pattern.mapping));
  showValue(stencilOpacity_, d.stencil.opacity);
  showValue(showStencil_, d.stencil.show);
  // lround rounds halves away from zero on both signs: -0.125 gives -13, whereas adding 0.5 and
  // truncating would give -12.
  showValue(offsetX_, static_cast<int>(std::lround(d.pattern.offsetX * 100)));
  showValue(offsetY_, static_cast<int>(std::lround(d.pattern.offsetY * 100)));
  showLayers();
  patternSwatch_.queue_draw();  // 24 x 24: cheaper to draw again than to track its inputs
  showing_ = false;
  const std::string title = controller_.title();
  // The title is written only when it differs from the one shown.
  if (get_title() != title) set_title(title);
  showCursor();
  showNote();
}

void Window3D::setPaintingEnabled(bool enabled) {
  paintingEnabled_ = enabled;
  // These view widgets stay usable. Every other direct child of area_ follows enabled.
  const Gtk::Widget* view[] = {&canvas_, &viewMode_, &edges_, &resetView_};
  for (Gtk::Widget* child : area_.get_children())
    if (std::find(std::begin(view), std::end(view), child) == std::end(view))
      child->set_sensitive(enabled);
  // The loop above enables every other child alike. showValues() then narrows size, hardness and
  // tip back to what the current tool uses.
  if (enabled && session_.window3d) showValues();  // the tool's own gadgets as it has them
  showNote();
}

void Window3D::showNote() {
  if (!session_.window3d) return;
  std::string note = controller_.note();
  // The canvas is redrawn only when the note text changes. drawCanvas paints noteShown_, not a
  // fresh note.
  if (note == noteShown_) return;
  noteShown_ = std::move(note);
  canvas_.queue_draw();
}

void Window3D::drawNote(const Cairo::RefPtr<Cairo::Context>& cr) {
  constexpr int kPad = 4;
  const int width = canvas_.get_allocated_width(), height = canvas_.get_allocated_height();
  const Glib::RefPtr<Pango::Layout> text = canvas_.create_pango_layout(noteShown_);
  // The text gets the canvas width minus padding on both sides, at least 1 pixel, in Pango units,
  // and longer text is ellipsized at its end. A 300-pixel canvas gives 292 * PANGO_SCALE.
  text->set_width(std::max(width - 2 * kPad, 1) * PANGO_SCALE);
  text->set_ellipsize(Pango::ELLIPSIZE_END);
  int textWidth = 0, textHeight = 0;
  text->get_pixel_size(textWidth, textHeight);
  // The band sits at the canvas foot. With height 400 and text 16 high, top is 376 and the band
  // fills 376 to 400.
  const int top = height - textHeight - 2 * kPad;
  cr->set_source_rgba(0, 0, 0, 0.65);
  cr->rectangle(0, top, width, textHeight + 2 * kPad);
  cr->fill();
  cr->set_source_rgb(1, 1, 1);
  cr->move_to(kPad, top + kPad);
  text->show_in_cairo_context(cr);
}

void Window3D::showLayers() {
  const LayerState& layers = session_.document.layers;
  const std::vector<LayerRow> rows = layerRows(session_.document.workModel, layers);
  // When the rows are equal, the list store is not touched at all.
  if (rows != layerRowsShown_) {
    // Rows that stay are changed in place, so the list keeps its scroll position.
    if (rows.size() != layerRowsShown_.size()) {
      // A new row count empties the store and refills it with blank rows. layerRowsShown_ is
      // cleared, so every row counts as changed in the loop below.
      layers_->clear();
      layerRowsShown_.clear();
      for (size_t k = 0; k < rows.size(); ++k) layers_->append();
    }
    size_t k = 0;
    for (const Gtk::TreeRow& row : layers_->children()) {
      const LayerRow& shown = rows[k];
      // Only rows that differ from the shown ones are rewritten, which also limits rebuilding
      // swatch pixbufs to those rows.
      if (k >= layerRowsShown_.size() || layerRowsShown_[k] != shown) {
        row[layerColumns_.visible] = shown.visible;
        row[layerColumns_.swatch] = pixbufOf(layerSwatch(shown.color));
        row[layerColumns_.name] = shown.name;
        row[layerColumns_.locked] = shown.locked ? "locked" : "";
      }
      ++k;
    }
    layerRowsShown_ = rows;
  }
  const Glib::RefPtr<Gtk::TreeSelection> selection = layerList_.get_selection();
  const int64_t current = layers.curLayer;
  // A curLayer outside 0 to rows-1, such as -1, leaves the selection as it is.
  if (current >= 0 && current < static_cast<int64_t>(rows.size())) {
    const Gtk::TreePath path(std::to_string(current));
    // The row is selected and scrolled to only when it is not already selected, so a refresh does
    // not move the list's scroll.
    if (!selection->is_selected(path)) {
      selection->select(path);
      layerList_.scroll_to_row(path);
    }
  }
  const bool currentLocked = current >= 0 && current < static_cast<int64_t>(rows.size()) &&
                             rows[static_cast<size_t>(current)].locked;
  const char* lockText = currentLocked ? "Unlock" : "Lock";
  // The button reads "Unlock" only when the current layer is valid and locked; otherwise it reads
  // "Lock".
  if (layerLock_.get_label() != lockText) layerLock_.set_label(lockText);
  showValue(onlyLayer_, layers.onlyLayer);
}

std::vector<bool> Window3D::layerTicks(int flipped) const {
  std::vector<bool> ticks;
  for (const Gtk::TreeRow& row : layers_->children())
    ticks.push_back(row[layerColumns_.visible] != (static_cast<int>(ticks.size()) == flipped));
  return ticks;
}

int Window3D::selectedLayerRow() {
  const Gtk::TreeIter selected = layerList_.get_selection()->get_selected();
  // The path's first index is the row number; with nothing selected the result is -1.
  return selected ? layers_->get_path(selected)[0] : -1;
}

void Window3D::showCursor() {
  const Glib::RefPtr<Gdk::Window> window = canvas_.get_window();
  // The canvas has no GdkWindow until it is realized, so nothing can be set yet; drawCanvas calls
  // this again.
  if (!window) return;
  const CanvasCursor cursor = controller_.cursor();
  // cursorSet_ forces the first call to set a cursor, even though cursorShown_ starts equal to
  // standard.
  if (cursorSet_ && cursor == cursorShown_) return;
  window->set_cursor(Gdk::Cursor::create(get_display(), cursorName(cursor)));
  cursorShown_ = cursor;
  cursorSet_ = true;
}

bool Window3D::drawCanvas(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!session_.window3d) return false;
  showCursor();  // the canvas has its own window only once it is drawn
  try {
    copyToSurface(controller_.frame(), surface_);
  } catch (const std::exception&) {
    // Out of memory for the view buffers: the canvas keeps its last picture.
  }
  // Reached when no copy has ever succeeded, so there is no earlier picture to paint.
  if (!surface_) return false;
  cr->set_source(surface_, 0, 0);
  cr->paint();
  // The note band is painted over the frame only while there is note text.
  if (!noteShown_.empty()) drawNote(cr);
  return true;
}

bool Window3D::drawPatternSwatch(const Cairo::RefPtr<Cairo::Context>& cr) {
  if (!session_.window3d) return false;
  // Unlike drawCanvas, this copy is not wrapped in a try, so an exception leaves this handler.
  copyToSurface(controller_.patternSwatch(), patternSurface_);
  cr->set_source(patternSurface_, 0, 0);
  cr->paint();
  return true;
}

// ---- Events --------------------------------------------------------------------------------

bool Window3D::on_delete_event(GdkEventAny*) {
  // The close is handed to the controller as an event, and returning true stops GTK's default
  // handling of the delete event.
  run([this] { controller_.close(); });
  return true;  // hidden by the main window once the event has closed it
}

bool Window3D::on_key_press_event(GdkEventKey* event) {
  // The window's shortcuts work wherever the keyboard focus is.
  const Key key = keyOf(event->keyval);
  // Only Ctrl with a known key other than space goes to the controller first. Anything it does not
  // handle, and every other key, goes to GTK's default handling.
  if ((event->state & GDK_CONTROL_MASK) && key != Key::other && key != Key::space) {
    bool handled = false;
    // handled stays false when run() drops the command, so the key then falls through.
    run([&] { handled = controller_.keyDown(key, modifiersOf(event->state)); });
    if (handled) return true;
  }
  return Gtk::Window::on_key_press_event(event);
}

bool Window3D::canvasKey(GdkEventKey* event, bool down) {
  // The canvas handles only space. Returning false for other keys lets them reach the window's
  // handler.
  if (keyOf(event->keyval) != Key::space) return false;
  run([&] {
    if (down)
      controller_.keyDown(Key::space, modifiersOf(event->state));
    else
      controller_.keyUp(Key::space);
  });
  // Space is reported as handled, down or up, even when run() dropped the command.
  return true;
}

bool Window3D::canvasButton(GdkEventButton* event) {
  // Buttons beyond 3 are not handled, so GTK may pass them on.
  if (event->button < 1 || event->button > 3) return false;
  if (event->type == GDK_BUTTON_RELEASE) {
    run([this] { controller_.buttonUp(); });
    return true;
  }
  // Extra press events GDK adds for double and triple clicks are consumed without a call, so the
  // controller sees one press per physical click.
  if (event->type != GDK_BUTTON_PRESS) return true;  // the second and third of a double click
  const MouseButton button = event->button == 1   ? MouseButton::left
                             : event->button == 2 ? MouseButton::middle
                                                  : MouseButton::right;
  // The button flags mark only the button just pressed, not others still held.
  const MouseEvent e{.x = static_cast<int>(std::floor(event->x)),
                     .y = static_cast<int>(std::floor(event->y)),
                     .left = button == MouseButton::left,
                     .right = button == MouseButton::right,
                     .middle = button == MouseButton::middle,
                     .mods = modifiersOf(event->state)};
  run([&] { controller_.buttonDown(button, e); });
  return true;
}

bool Window3D::canvasMotion(GdkEventMotion* event) {
  // Here the flags come from the state mask, so they list every button held; Button2 is middle and
  // Button3 is right.
  const MouseEvent e{.x = static_cast<int>(std::floor(event->x)),
                     .y = static_cast<int>(std::floor(event->y)),
                     .left = (event->state & GDK_BUTTON1_MASK) != 0,
                     .right = (event->state & GDK_BUTTON3_MASK) != 0,
                     .middle = (event->state & GDK_BUTTON2_MASK) != 0,
                     .mods = modifiersOf(event->state)};
  run([&] { controller_.motion(e); });
  return true;
}

bool Window3D::canvasScroll(GdkEventScroll* event) {
  double notches = 0;
  switch (event->direction) {
    case GDK_SCROLL_UP: notches = 1; break;
    case GDK_SCROLL_DOWN: notches = -1; break;
    // Smooth delta_y grows downward, so it is negated: 0.5 becomes -0.5 notches, matching
    // GDK_SCROLL_DOWN as -1.
    case GDK_SCROLL_SMOOTH: notches = -event->delta_y; break;
    // Left and right scrolls are not handled.
    default: return false;
  }
  // A smooth event with no vertical delta is consumed without a call.
  if (notches == 0) return true;
  const Modifiers mods = modifiersOf(event->state);
  run([&] { controller_.wheel(notches, mods); });
  return true;
}
