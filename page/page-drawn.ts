import { useEffect } from "react";
import { hasHost, pageDrawn } from "./host-commands";

/**
 * `colour` (any CSS colour the engine knows, such as the oklch() the style sheet resolves to)
 * as "#rrggbb", or null when it is not fully opaque or cannot be read. The engine converts it:
 * a 2D canvas paints the colour and hands back its pixel.
 */
export function opaqueHex(colour: string, canvas: HTMLCanvasElement): string | null {
  const context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return null;
  canvas.width = 1;
  canvas.height = 1;
  context.clearRect(0, 0, 1, 1);
  context.fillStyle = colour;
  context.fillRect(0, 0, 1, 1);
  const [r = 0, g = 0, b = 0, a = 0] = context.getImageData(0, 0, 1, 1).data;
  if (a !== 255) return null;
  return `#${[r, g, b].map((channel) => channel.toString(16).padStart(2, "0")).join("")}`;
}

/**
 * Tells the host once the window's first view has drawn, and in which background colour, and
 * again whenever the theme changes that colour. The host shows the main window only then, and
 * fills it with that colour until the engine's first frame, so it never appears blank or in
 * the wrong theme. Placed last in the tree: its effect runs after every other part committed.
 */
export function PageDrawn(): null {
  useEffect(() => {
    if (!hasHost()) return;
    const canvas = document.createElement("canvas");
    let sent: string | null | undefined;
    const report = () => {
      const background = opaqueHex(getComputedStyle(document.body).backgroundColor, canvas);
      if (background === sent) return;
      sent = background;
      pageDrawn(background);
    };
    report();
    // The theme is a class on the root element.
    const observer = new MutationObserver(report);
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return null;
}
