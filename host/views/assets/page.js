// The run page's interactive charts and mode-shape animations. Each chart's
// data sits in a JSON block beside its static drawing (kept in <noscript> for
// print and script-less readers); this script draws it with uPlot: drag to
// zoom, double-click to reset, values of every series under the cursor in
// the chosen units, a linear/logarithmic switch, a legend that hides a
// series, the band around the operating speed and the natural frequencies.
(function () {
  'use strict';

  // Units a reader may choose for displacements and velocities, as factors
  // from the deck's own length unit.
  var LENGTH_UNITS = {
    m: [['m', 1], ['mm', 1e3], ['\u00b5m', 1e6]],
    ft: [['ft', 1], ['in', 12], ['mil', 12000]]
  };
  var VELOCITY_UNITS = {
    m: [['m/s', 1], ['mm/s', 1e3]],
    ft: [['ft/s', 1], ['in/s', 12]]
  };
  var COLOURS = ['#1f77b4', '#d62728', '#2ca02c', '#9467bd', '#ff7f0e', '#8c564b', '#e377c2', '#17becf'];

  var charts = {};        // id -> {spec, plot, log, host}
  var unitChoice = {length: 0, velocity: 0};
  var baseLength = document.body.getAttribute('data-length-unit') === 'ft' ? 'ft' : 'm';

  function unitOf(quantity) {
    if (quantity === 'length' || quantity === 'length2') return LENGTH_UNITS[baseLength][unitChoice.length];
    if (quantity === 'velocity') return VELOCITY_UNITS[baseLength][unitChoice.velocity];
    return null;
  }

  // The factor and the unit text that values of a chart are shown in.
  function scaleOf(spec) {
    var u = unitOf(spec.quantity);
    if (!u) return {factor: 1, unit: spec.unit};
    if (spec.quantity === 'length2') return {factor: u[1] * u[1], unit: u[0] + '\u00b2/(rad/s)'};
    return {factor: u[1], unit: u[0]};
  }

  function formatValue(v, unit) {
    if (v === null || v === undefined || !isFinite(v)) return '-';
    var a = Math.abs(v);
    var text = a !== 0 && (a < 1e-3 || a >= 1e5) ? v.toExponential(4) : v.toPrecision(5);
    return unit ? text + ' ' + unit : text;
  }

  // A tick as short as it reads: 0.5, 12.5, 4e-5, 1.25e+6.
  function formatTick(t) {
    if (t === null || !isFinite(t)) return '';
    var a = Math.abs(t);
    var v = Number(t.toPrecision(6));
    return a !== 0 && (a < 1e-3 || a >= 1e5) ? String(Number(t.toPrecision(4)).toExponential()) : String(v);
  }

  // Shades the band around the operating speed, draws its line and the
  // natural frequencies as labelled dashed lines.
  function drawMarks(spec) {
    return function (u) {
      var ctx = u.ctx;
      var top = u.bbox.top;
      var height = u.bbox.height;
      var left = u.bbox.left;
      var right = left + u.bbox.width;
      var px = function (x) { return u.valToPos(x, 'x', true); };
      var dpr = window.devicePixelRatio || 1;
      ctx.save();
      ctx.beginPath();
      ctx.rect(left, top, u.bbox.width, height);
      ctx.clip();
      if (spec.band) {
        var a = Math.max(left, px(spec.band[0]));
        var b = Math.min(right, px(spec.band[1]));
        if (b > a) {
          ctx.fillStyle = 'rgba(253,216,53,0.25)';
          ctx.fillRect(a, top, b - a, height);
        }
      }
      ctx.font = Math.round(11 * dpr) + 'px system-ui,sans-serif';
      // Labels go on the first row where they do not run into the one
      // before them.
      var rowEnds = [];
      var line = function (x, colour, dash, label) {
        var p = px(x);
        if (!(p >= left && p <= right)) return;
        var width = ctx.measureText(label).width;
        var row = 0;
        while (row < rowEnds.length && rowEnds[row] > p) row++;
        rowEnds[row] = p + 3 * dpr + width + 4 * dpr;
        ctx.strokeStyle = colour;
        ctx.setLineDash(dash);
        ctx.lineWidth = dpr;
        ctx.beginPath();
        ctx.moveTo(p, top);
        ctx.lineTo(p, top + height);
        ctx.stroke();
        ctx.fillStyle = colour;
        ctx.fillText(label, p + 3 * dpr, top + (12 + 12 * row) * dpr);
      };
      var marks = (spec.modes || []).map(function (m) { return {x: m.hz, colour: '#6a1b9a', dash: [2 * dpr, 3 * dpr], label: m.label}; });
      if (spec.operating !== undefined) marks.push({x: spec.operating, colour: '#555', dash: [5 * dpr, 4 * dpr], label: 'operating speed'});
      marks.sort(function (a, b) { return a.x - b.x; });
      marks.forEach(function (m) { line(m.x, m.colour, m.dash, m.label); });
      ctx.restore();
    };
  }

  // The data as uPlot takes it: one abscissa, values scaled to the chosen
  // unit, values that a logarithmic axis cannot show left out.
  function dataOf(spec, log) {
    var s = scaleOf(spec);
    var data = [spec.x];
    spec.series.forEach(function (series) {
      data.push(series.y.map(function (v) {
        if (v === null || !isFinite(v)) return null;
        var y = v * s.factor;
        return log && !(y > 0) ? null : y;
      }));
    });
    return data;
  }

  function build(id, keepRange) {
    var c = charts[id];
    var spec = c.spec;
    var s = scaleOf(spec);
    var old = c.plot;
    var range = keepRange && old ? [old.scales.x.min, old.scales.x.max] : null;
    if (old) old.destroy();
    var width = Math.max(320, Math.min(spec.width, (document.documentElement.clientWidth || spec.width) - 60));
    var series = [{label: spec.xLabel, value: function (u, v) { return formatValue(v, spec.xUnit); }}];
    spec.series.forEach(function (one, k) {
      series.push({
        label: one.name,
        stroke: COLOURS[k % COLOURS.length],
        width: 1.6,
        spanGaps: !!spec.joined,
        value: function (u, v) { return formatValue(v, s.unit); }
      });
    });
    var opts = {
      title: spec.title,
      width: width,
      height: spec.height,
      series: series,
      scales: {x: {time: false}, y: c.log ? {distr: 3} : {}},
      axes: [
        {label: spec.xLabel},
        {label: spec.yName ? spec.yName + (s.unit ? ' (' + s.unit + ')' : '') : s.unit, size: 64,
         values: function (u, ticks) { return ticks.map(formatTick); }}
      ],
      cursor: {drag: {x: true, y: false}},
      legend: {live: true},
      hooks: {draw: [drawMarks(spec)]}
    };
    c.plot = new uPlot(opts, dataOf(spec, c.log), c.host);
    c.plot.root.setAttribute('data-chart', id);
    if (!range && spec.view) range = spec.view;
    if (range && isFinite(range[0]) && isFinite(range[1])) c.plot.setScale('x', {min: range[0], max: range[1]});
  }

  function addControls(id, figure) {
    var c = charts[id];
    var bar = document.createElement('div');
    bar.className = 'chart-controls';
    var label = document.createElement('label');
    var box = document.createElement('input');
    box.type = 'checkbox';
    box.className = 'log-toggle';
    box.checked = c.log;
    box.addEventListener('change', function () {
      c.log = box.checked;
      build(id, true);
    });
    label.appendChild(box);
    label.appendChild(document.createTextNode(' logarithmic values'));
    bar.appendChild(label);
    figure.insertBefore(bar, figure.firstChild);
  }

  function setupCharts() {
    var blocks = document.querySelectorAll('script.chart-data');
    for (var i = 0; i < blocks.length; i++) {
      var spec = JSON.parse(blocks[i].textContent);
      var figure = document.getElementById('chart-' + spec.id);
      if (!figure) continue;
      var host = document.createElement('div');
      host.className = 'uplot-host';
      figure.appendChild(host);
      charts[spec.id] = {spec: spec, plot: null, log: !!spec.log, host: host};
      addControls(spec.id, figure);
      build(spec.id, false);
    }
  }

  function fillUnitSelect(select, choices, key) {
    if (!select) return;
    choices.forEach(function (choice, k) {
      var option = document.createElement('option');
      option.value = String(k);
      option.textContent = choice[0];
      select.appendChild(option);
    });
    select.addEventListener('change', function () {
      unitChoice[key] = Number(select.value);
      Object.keys(charts).forEach(function (id) {
        var q = charts[id].spec.quantity;
        if (q === key || (key === 'length' && q === 'length2')) build(id, true);
      });
    });
  }

  // ------------------------------------------------------------ mode shapes

  function parsePoints(text) {
    return text.trim().split(/\s+/).map(function (pair) { return pair.split(',').map(Number); });
  }

  // Every drawn element of a mode shape carries its rest position and its
  // displacement at full scale (both already projected to the drawing); the
  // animation moves it by sin(t) of the displacement.
  function setupModeShapes() {
    var figures = document.querySelectorAll('.mode-shape');
    for (var i = 0; i < figures.length; i++) {
      (function (figure) {
        var moving = figure.querySelectorAll('[data-rest]');
        var items = [];
        for (var k = 0; k < moving.length; k++) {
          items.push({el: moving[k], rest: parsePoints(moving[k].getAttribute('data-rest')),
                      move: parsePoints(moving[k].getAttribute('data-move'))});
        }
        var button = figure.querySelector('button.animate');
        if (!button) return;
        button.disabled = false;
        var running = false;
        var start = 0;
        var place = function (s) {
          items.forEach(function (item) {
            var text = item.rest.map(function (p, j) {
              var d = item.move[j];
              return (p[0] + s * d[0]).toFixed(2) + ',' + (p[1] + s * d[1]).toFixed(2);
            }).join(' ');
            item.el.setAttribute('points', text);
          });
        };
        var frame = function (now) {
          if (!running) return;
          if (!start) start = now;
          place(Math.sin((now - start) / 1000 * 2 * Math.PI * 0.8));
          window.requestAnimationFrame(frame);
        };
        button.addEventListener('click', function () {
          running = !running;
          figure.setAttribute('data-animating', running ? 'yes' : 'no');
          button.textContent = running ? 'stop' : 'animate';
          if (running) {
            start = 0;
            window.requestAnimationFrame(frame);
          } else {
            place(1);
          }
        });
      })(figures[i]);
    }
  }

  function start() {
    document.body.classList.add('scripted');
    fillUnitSelect(document.getElementById('length-unit'), LENGTH_UNITS[baseLength], 'length');
    fillUnitSelect(document.getElementById('velocity-unit'), VELOCITY_UNITS[baseLength], 'velocity');
    if (typeof uPlot !== 'undefined') setupCharts();
    setupModeShapes();
    var resizeTimer = 0;
    window.addEventListener('resize', function () {
      window.clearTimeout(resizeTimer);
      resizeTimer = window.setTimeout(function () {
        Object.keys(charts).forEach(function (id) { build(id, true); });
      }, 150);
    });
    // For readers' tools and the page's browser test: the charts by id.
    window.tremaCharts = charts;
    document.body.setAttribute('data-loaded', 'yes');
  }

  start();
})();
