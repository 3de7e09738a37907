import { Ellipsis } from "lucide-react";

/**
 * The button that shows a composer's options while its pane is too short for them: the composer
 * then keeps one line (the message box and Send) and the style sheet hides the button otherwise.
 */
export function OptionsToggle({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  return (
    <button type="button" className="zv-icon-btn zv-composer-more" title={open ? "Hide the message options" : "Show the message options"} aria-label="Message options" aria-expanded={open} onClick={onToggle}>
      <Ellipsis size={15} />
    </button>
  );
}
