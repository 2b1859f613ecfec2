// TeX to SVG inside Qt's JavaScript engine: no DOM, no timers, no module loader, no
// globalThis. Bundled by esbuild into one script that defines HzMathJax.texToSvg.
import {mathjax} from 'mathjax-full/js/mathjax.js';
import {TeX} from 'mathjax-full/js/input/tex.js';
import {SVG} from 'mathjax-full/js/output/svg.js';
import {liteAdaptor} from 'mathjax-full/js/adaptors/liteAdaptor.js';
import {RegisterHTMLHandler} from 'mathjax-full/js/handlers/html.js';
import 'mathjax-full/js/input/tex/base/BaseConfiguration.js';
import 'mathjax-full/js/input/tex/ams/AmsConfiguration.js';
import 'mathjax-full/js/input/tex/newcommand/NewcommandConfiguration.js';
import 'mathjax-full/js/input/tex/boldsymbol/BoldsymbolConfiguration.js';
import 'mathjax-full/js/input/tex/braket/BraketConfiguration.js';
import 'mathjax-full/js/input/tex/cancel/CancelConfiguration.js';
import 'mathjax-full/js/input/tex/color/ColorConfiguration.js';
import 'mathjax-full/js/input/tex/extpfeil/ExtpfeilConfiguration.js';
import 'mathjax-full/js/input/tex/mhchem/MhchemConfiguration.js';

const adaptor = liteAdaptor();
RegisterHTMLHandler(adaptor);
const tex = new TeX({
  packages: ['base', 'ams', 'newcommand', 'boldsymbol', 'braket', 'cancel', 'color', 'extpfeil', 'mhchem'],
  // A TeX error reaches the caller as its message instead of a red error box.
  formatError: (jax, err) => { throw err; },
});
const svg = new SVG({fontCache: 'local'});
const doc = mathjax.document('', {InputJax: tex, OutputJax: svg});

// Returns {svg} or {error}. The SVG keeps "currentColor"; its viewBox is in 1/1000 em with
// the baseline at y = 0.
export function texToSvg(source, display) {
  try {
    const container = doc.convert(String(source), {display: !!display});
    const root = adaptor.firstChild(container);
    flattenNested(root, collectDefs(root, new Map()), true);
    return {svg: adaptor.serializeXML(root)};
  } catch (err) {
    return {error: String(err && err.message !== undefined ? err.message : err)};
  }
}

// QtSvg does not draw nested <svg> elements. MathJax uses them to stretch an extender glyph
// beyond its window and clip it there; without clipping, the glyph is instead mapped so that
// its ink just fills the window. Any other nested <svg> becomes a group with the same mapping.
function num(v, fallback) {
  const n = parseFloat(v);
  return isFinite(n) ? n : fallback;
}
function inkBox(d) {
  const tokens = String(d).match(/[A-Za-z]|[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) || [];
  const box = [Infinity, Infinity, -Infinity, -Infinity];
  let cmd = '', cx = 0, cy = 0, i = 0;
  const add = (x, y) => {
    box[0] = Math.min(box[0], x); box[1] = Math.min(box[1], y);
    box[2] = Math.max(box[2], x); box[3] = Math.max(box[3], y);
    cx = x; cy = y;
  };
  while (i < tokens.length) {
    if (/[A-Za-z]/.test(tokens[i])) cmd = tokens[i++];
    if (cmd === 'Z' || cmd === 'z') continue;
    const take = (n) => tokens.slice(i, i += n).map(Number);
    if (cmd === 'H') add(take(1)[0], cy);
    else if (cmd === 'V') add(cx, take(1)[0]);
    else if ('MLT'.includes(cmd)) { const [x, y] = take(2); add(x, y); }
    else if ('QS'.includes(cmd)) { const v = take(4); add(v[0], v[1]); add(v[2], v[3]); }
    else if (cmd === 'C') { const v = take(6); add(v[0], v[1]); add(v[2], v[3]); add(v[4], v[5]); }
    else return null;  // relative or arc commands: not used by the math fonts
  }
  return box[0] <= box[2] && box[1] <= box[3] && box.every(isFinite) ? box : null;
}
function glyphPath(use, defs) {
  if (use.kind === 'path') return use.attributes.d;
  const href = use.attributes['xlink:href'] || use.attributes.href || '';
  const target = href.charAt(0) === '#' ? defs.get(href.slice(1)) : null;
  return target ? target.attributes.d : null;
}
function fitAxis(a, b, g0, g1, lo, hi) {
  const eps = 1e-3 * (hi - lo);
  if (a * g0 + b >= lo - eps && a * g1 + b <= hi + eps) return [a, b];
  const fitted = (hi - lo) / (g1 - g0);
  return [fitted, lo - fitted * g0];
}
function flattenNested(node, defs, isRoot) {
  if (!node || !node.children) return;
  for (const child of node.children.slice()) flattenNested(child, defs, false);
  if (isRoot || node.kind !== 'svg') return;
  const at = node.attributes;
  const x = num(at.x, 0), y = num(at.y, 0);
  let vb = String(at.viewBox || '').trim().split(/[\s,]+/).map(Number);
  if (vb.length !== 4 || !vb.every(isFinite) || vb[2] <= 0 || vb[3] <= 0) vb = null;
  const w = num(at.width, vb ? vb[2] : 0), h = num(at.height, vb ? vb[3] : 0);
  const kx = vb ? w / vb[2] : 1, ky = vb ? h / vb[3] : 1;
  const ox = x - (vb ? kx * vb[0] : 0), oy = y - (vb ? ky * vb[1] : 0);
  const kids = node.children.filter((c) => c.kind !== '#text' && c.kind !== '#comment');
  if (vb && kids.length === 1 && (kids[0].kind === 'use' || kids[0].kind === 'path')) {
    const glyph = kids[0];
    const m = /^\s*scale\(\s*([-\d.eE+]+)\s*[, ]\s*([-\d.eE+]+)\s*\)\s*$/.exec(glyph.attributes.transform || 'scale(1,1)');
    const ink = m ? inkBox(glyphPath(glyph, defs)) : null;
    if (ink) {
      const [ax, bx] = fitAxis(kx * Number(m[1]), ox, ink[0], ink[2], x, x + w);
      const [ay, by] = fitAxis(ky * Number(m[2]), oy, ink[1], ink[3], y, y + h);
      glyph.attributes.transform = 'matrix(' + [ax, 0, 0, ay, bx, by].join(' ') + ')';
      glyph.parent = node.parent;
      node.parent.children[node.parent.children.indexOf(node)] = glyph;
      return;
    }
  }
  node.kind = 'g';
  node.attributes = {transform: 'matrix(' + [kx, 0, 0, ky, ox, oy].join(' ') + ')'};
}
function collectDefs(node, defs) {
  if (!node || !node.children) return defs;
  if (node.attributes && node.attributes.id) defs.set(node.attributes.id, node);
  for (const child of node.children) collectDefs(child, defs);
  return defs;
}
