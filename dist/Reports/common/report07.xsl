<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:import href="commonTemplates.xsl"/>
  <xsl:include href="texts.xsl"/>
  <xsl:output method="html" encoding="UTF-8" indent="no"/>
  <!-- Vehicles: one row per vehicle (ROW). -->
  <xsl:template match="/REPORT">
    <xsl:call-template name="page">
      <xsl:with-param name="title" select="$t-vehicles"/>
      <xsl:with-param name="content">
        <table>
          <xsl:call-template name="table-attributes"/>
          <tr>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-object"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-hardware"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-serial"/></xsl:call-template>
            <xsl:call-template name="th"><xsl:with-param name="text" select="$t-version"/></xsl:call-template>
          </tr>
          <xsl:for-each select="ROW">
            <tr>
              <xsl:call-template name="stripe"/>
              <xsl:call-template name="td"><xsl:with-param name="value" select="OBJNAME"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="OBJHARDWARE"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="OBJSERIAL"/></xsl:call-template>
              <xsl:call-template name="td"><xsl:with-param name="value" select="OBJVERSION"/></xsl:call-template>
            </tr>
          </xsl:for-each>
        </table>
      </xsl:with-param>
    </xsl:call-template>
  </xsl:template>
</xsl:stylesheet>
