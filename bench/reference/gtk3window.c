/* The reference for the program's window in GTK 3: the same layout (a Blue 500 bar with the
 * title, a 200-px field and a flat button "Kies de files", centred) in stock widgets. */
#include <gtk/gtk.h>

/* The # selectors match the names set with gtk_widget_set_name() below; the button's label is
   listed too, so that the theme's own label colour does not win. */
static const char *style = "#bar { background-color: #2196f3; color: white; font-size: 20px;"
                           " padding: 0 16px; min-height: 56px; }"
                           "#choose, #choose label { color: #2196f3; }";

int main(int argc, char *argv[])
{
    gtk_init(&argc, &argv);

    GtkCssProvider *css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, style, -1, NULL);
    /* Added for the screen, so it reaches every widget without being attached to each. */
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Brenvo - pakbon");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    /* Without this, closing the window would leave gtk_main() running. */
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);

    GtkWidget *bar = gtk_label_new("Brenvo - pakbon");
    gtk_widget_set_name(bar, "bar");
    /* A label centres its text by default; 0 puts it at the left edge. */
    gtk_label_set_xalign(GTK_LABEL(bar), 0);

    GtkWidget *field = gtk_entry_new();
    gtk_widget_set_size_request(field, 200, -1);
    /* An entry asks for room for many characters by default; at one character, the 200 pixels
       requested above decide the width. */
    gtk_entry_set_width_chars(GTK_ENTRY(field), 1);
    gtk_entry_set_placeholder_text(GTK_ENTRY(field), "De files");
    GtkWidget *button = gtk_button_new_with_label("Kies de files");
    gtk_widget_set_name(button, "choose");
    gtk_button_set_relief(GTK_BUTTON(button), GTK_RELIEF_NONE);

    GtkWidget *row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_widget_set_halign(row, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(row, GTK_ALIGN_CENTER);
    /* The row takes the height left under the bar, and its centre alignment then places it in the
       middle of that space. */
    gtk_widget_set_vexpand(row, TRUE);
    gtk_box_pack_start(GTK_BOX(row), field, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(row), button, FALSE, FALSE, 0);
    GtkWidget *column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), column);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
